#include "core/rename/RenameCompressor.h"
#include "core/common/CharacterBreaks.h"
#include "core/common/Graphemes.h"

#include "core/common/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

namespace quillon::core {

namespace {

bool isCutMark(std::string_view character) {
    return character == " " || character == "_" || character == "-";
}

std::string_view trimCutMarks(std::string_view s) {
    while (!s.empty() && isCutMark(s.substr(0, 1)))
        s.remove_prefix(1);
    while (!s.empty() && isCutMark(s.substr(s.size() - 1)))
        s.remove_suffix(1);
    return s;
}

constexpr std::array<std::string_view, 24> kStopwords = {
    "the", "a",  "an", "is",   "are", "was", "were", "and", "of",   "to",  "in",  "on",
    "with", "for", "as", "by", "at", "that", "this", "it",  "its", "his", "her", "their"};
constexpr std::array<std::string_view, 7> kDanglingConnectors = {"and", "with", "from", "&", "+", "vs", "vs."};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& set, std::string_view word) {
    return std::find(set.begin(), set.end(), word) != set.end();
}

bool isStripSeparator(std::string_view c) {
    return c == " " || c == "-" || c == "_" || c == ",";
}

// A run of one separator stays; a longer run becomes one space; separators trimmed from both ends.
std::vector<std::string> collapseSeparators(const std::vector<std::string>& characters) {
    std::vector<std::string> out;
    std::vector<std::string> run;
    const auto flush = [&] {
        if (run.size() == 1) out.push_back(run.front());
        else if (run.size() > 1) out.emplace_back(" ");
        run.clear();
    };
    for (const auto& c : characters) {
        if (isStripSeparator(c)) {
            run.push_back(c);
            continue;
        }
        flush();
        out.push_back(c);
    }
    flush();
    auto first = out.begin();
    auto last = out.end();
    while (first != last && isStripSeparator(*first))
        ++first;
    while (last != first && isStripSeparator(*(last - 1)))
        --last;
    return {first, last};
}

std::string trimDanglingConnectors(const std::string& textIn) {
    if (textIn.empty()) return textIn;
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= textIn.size(); ++i) {
        if (i < textIn.size() && textIn[i] != ' ') continue;
        if (i > start) words.push_back(textIn.substr(start, i - start));
        start = i + 1;
    }
    for (bool removed = true; removed;) {
        removed = false;
        if (!words.empty() && contains(kDanglingConnectors, text::lowercased(words.front()))) {
            words.erase(words.begin());
            removed = true;
        }
        if (!words.empty() && contains(kDanglingConnectors, text::lowercased(words.back()))) {
            words.pop_back();
            removed = true;
        }
    }
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

bool isWordCharacter(const std::vector<std::string>& characters, std::size_t at) {
    return detail::isLetterOrNumber(characters[at]);
}

// Where the name (folded characters) occurs in the text as a whole word, the first such place.
std::optional<std::size_t> wholeWordOccurrence(const std::vector<std::string>& characters,
                                               const std::vector<std::string>& folded,
                                               const std::vector<std::string>& name) {
    if (name.empty() || name.size() > folded.size()) return std::nullopt;
    for (std::size_t at = 0; at + name.size() <= folded.size(); ++at) {
        if (!std::equal(name.begin(), name.end(), folded.begin() + static_cast<std::ptrdiff_t>(at))) continue;
        const std::size_t end = at + name.size();
        if (at > 0 && isWordCharacter(characters, at - 1)) continue;
        if (end < characters.size() && isWordCharacter(characters, end)) continue;
        return at;
    }
    return std::nullopt;
}

std::vector<std::string> foldedCharacters(const std::vector<std::string>& characters) {
    std::vector<std::string> folded;
    folded.reserve(characters.size());
    for (const auto& c : characters)
        folded.push_back(text::caseFold(c));
    return folded;
}

} // namespace

std::vector<std::string> RenameCompressor::words(std::string_view textIn) {
    std::vector<std::string> out;
    std::string word;
    for (const std::string& c : detail::graphemes(textIn)) {
        if (detail::isLetterOrNumber(c)) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

std::string RenameCompressor::compress(std::string_view textIn, Style style, std::optional<std::int64_t> maxWords) {
    std::vector<std::string> kept;
    for (auto& word : words(textIn))
        if (!contains(kStopwords, text::lowercased(word))) kept.push_back(std::move(word));
    if (maxWords && static_cast<std::int64_t>(kept.size()) > std::max<std::int64_t>(*maxWords, 0))
        kept.resize(static_cast<std::size_t>(std::max<std::int64_t>(*maxWords, 0)));
    std::string out;
    for (const auto& word : kept) {
        if (style == Style::hyphen) {
            if (!out.empty()) out += '-';
            out += word;
            continue;
        }
        const auto characters = detail::graphemes(word);
        out += text::uppercased(characters.front());
        for (std::size_t i = 1; i < characters.size(); ++i)
            out += characters[i];
    }
    return out;
}

std::string RenameCompressor::stripNames(std::string_view textIn, const std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> candidates;
    for (const auto& name : names) {
        const std::string trimmedName = text::trimmed(name);
        if (!trimmedName.empty()) candidates.push_back(detail::graphemes(trimmedName));
    }
    if (candidates.empty() || textIn.empty()) return std::string(textIn);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });

    std::vector<std::string> characters = detail::graphemes(textIn);
    for (const auto& candidate : candidates) {
        const auto name = foldedCharacters(candidate);
        while (!characters.empty()) {
            const auto at = wholeWordOccurrence(characters, foldedCharacters(characters), name);
            if (!at) break;
            const auto first = characters.begin() + static_cast<std::ptrdiff_t>(*at);
            characters.erase(first, first + static_cast<std::ptrdiff_t>(name.size()));
            characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(*at), " ");
        }
    }
    std::string collapsed;
    for (const auto& c : collapseSeparators(characters))
        collapsed += c;
    return trimDanglingConnectors(collapsed);
}

std::string RenameCompressor::truncateAtWordBoundary(std::string_view input, std::int64_t maxBytes) {
    if (maxBytes < 1) return {};
    if (input.size() <= static_cast<std::uint64_t>(maxBytes)) return std::string(input);
    const std::string s = text::sanitizeUtf8(input);
    if (s.size() <= static_cast<std::uint64_t>(maxBytes)) return s;
    if (s.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long");

    const auto budget = static_cast<std::size_t>(maxBytes);
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, s.data(), static_cast<int64_t>(s.size()), &status);
    icu::BreakIterator& breaks = detail::characterBreaks();
    breaks.setText(&utext, status);
    if (U_FAILURE(status)) {
        utext_close(&utext);
        throw std::runtime_error("ICU character breaks failed");
    }
    std::size_t fits = 0;     // bytes of the whole characters that fit
    std::size_t boundary = 0; // just after the last space, "_" or "-" that fits
    std::int32_t start = breaks.first();
    for (std::int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
        const auto stop = static_cast<std::size_t>(end);
        if (stop > budget) break;
        if (isCutMark(std::string_view(s).substr(static_cast<std::size_t>(start), stop - start)))
            boundary = stop;
        fits = stop;
        start = end;
    }
    utext_close(&utext);

    const std::string_view whole(s);
    if (boundary > 0) {
        const std::string_view cut = trimCutMarks(whole.substr(0, boundary));
        if (!cut.empty()) return std::string(cut);
    }
    return std::string(trimCutMarks(whole.substr(0, fits)));
}

} // namespace quillon::core
