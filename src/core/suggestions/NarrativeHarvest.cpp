#include "core/suggestions/NarrativeHarvest.h"

#include "core/palette/FieldKind.h"
#include "core/suggestions/LogFieldDefinition.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/common/Text.h"
#include "core/common/CellTrim.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quillon::core {

namespace {

constexpr std::string_view kJerseyPatterns[] = {
    R"(#(\d{1,3})\b)",
    R"((?i)\bno\.\s*(\d{1,3})\b)",
    R"((?i)\bnumber\s+(\d{1,3})\b)",
};

bool isAlphanumeric(UChar32 c) {
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Leading, then trailing scalars that are not letters, marks or digits removed; inner ones stay.
std::string stripPunctuation(std::string_view input) {
    return detail::trimScalars(input, [](char32_t c) { return !isAlphanumeric(static_cast<UChar32>(c)); });
}

// Pieces of the text between separator scalars, empty pieces dropped.
template <typename IsSeparator>
std::vector<std::string> split(std::string_view input, IsSeparator isSeparator) {
    const std::string s = text::sanitizeUtf8(input);
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    std::vector<std::string> out;
    int32_t pieceStart = 0;
    int32_t i = 0;
    while (i < length) {
        const int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (!isSeparator(c)) continue;
        if (at > pieceStart)
            out.push_back(
                s.substr(static_cast<std::size_t>(pieceStart), static_cast<std::size_t>(at - pieceStart)));
        pieceStart = i;
    }
    if (length > pieceStart) out.push_back(s.substr(static_cast<std::size_t>(pieceStart)));
    return out;
}

bool isWhiteSpace(UChar32 c) {
    return c >= 0 && u_isUWhiteSpace(c);
}

// Lower-cased, punctuation-stripped pieces, empty ones dropped.
template <typename IsSeparator>
std::vector<std::string> cleanedPieces(std::string_view text, IsSeparator isSeparator) {
    std::vector<std::string> out;
    for (const std::string& piece : split(text, isSeparator)) {
        std::string cleaned = text::lowercased(stripPunctuation(piece));
        if (!cleaned.empty()) out.push_back(std::move(cleaned));
    }
    return out;
}

// The decimal form of a captured run of ASCII digits; empty for anything else.
std::optional<std::string> decimalNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 1'000'000) return std::nullopt;
    }
    return std::to_string(value);
}

} // namespace

std::string NarrativeHarvest::corpus(const std::optional<std::string>& rationale,
                                     const LogSelectorProfile& profile,
                                     const std::map<std::string, std::vector<std::string>>& extraFields) {
    std::vector<std::string> lines;
    if (rationale) {
        std::string line = text::trimmed(*rationale);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    for (const FieldDef& field : profile.fields) {
        if (field.kind != FieldKind::aiDescription) continue;
        const auto it = extraFields.find(field.key);
        if (it == extraFields.end()) continue;
        for (const std::string& value : it->second) {
            std::string line = text::trimmed(value);
            if (line.empty() || std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
            lines.push_back(std::move(line));
        }
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

std::vector<std::string> NarrativeHarvest::candidateNames(const LogFieldDefinition& fieldDefinition) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    const auto take = [&](const std::string& raw) {
        std::string name = text::trimSpacesAndTabs(raw);
        if (name.empty()) return;
        if (!seen.insert(text::lowercased(name)).second) return;
        out.push_back(std::move(name));
    };
    for (const LogOptionDefinition& option : fieldDefinition.options)
        take(option.value);
    for (const auto& [code, names] : fieldDefinition.codeMap)
        for (const std::string& name : names)
            take(name);
    return out;
}

std::vector<std::string> NarrativeHarvest::words(std::string_view text) {
    return cleanedPieces(text, [](UChar32 c) { return c == ',' || isWhiteSpace(c); });
}

bool NarrativeHarvest::window(const std::vector<std::string>& words, const std::vector<std::string>& phrase) {
    if (phrase.empty() || phrase.size() > words.size()) return false;
    return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

std::optional<std::string> NarrativeHarvest::surname(std::string_view name) {
    const std::size_t comma = name.find(',');
    const std::vector<std::string> nameWords =
        words(comma == std::string_view::npos ? name : name.substr(0, comma));
    if (nameWords.empty()) return std::nullopt;
    return nameWords.back();
}

std::vector<std::string> NarrativeHarvest::nameMatches(std::string_view text,
                                                       const std::vector<std::string>& candidates) {
    if (text.empty() || candidates.empty()) return {};
    std::vector<std::string> tokens;
    std::set<std::string> longTokens;
    for (std::string& token : cleanedPieces(text, isWhiteSpace)) {
        const std::size_t length = text::graphemeCount(token);
        if (length <= 1) continue;
        if (length > 3) longTokens.insert(token);
        tokens.push_back(std::move(token));
    }
    std::map<std::string, int> surnameCounts;
    for (const std::string& candidate : candidates)
        if (auto last = surname(candidate)) ++surnameCounts[*last];

    std::vector<std::string> out;
    std::set<std::string> matched;
    for (const std::string& candidate : candidates) {
        std::string folded = text::lowercased(candidate);
        if (matched.count(folded) != 0) continue;
        const std::vector<std::string> nameWords = words(candidate);
        bool isMatch = nameWords.size() >= 2 && window(tokens, nameWords);
        if (!isMatch && nameWords.size() == 2) isMatch = window(tokens, {nameWords[1], nameWords[0]});
        if (!isMatch) {
            const auto last = surname(candidate);
            isMatch = last && text::graphemeCount(*last) >= 4 && longTokens.count(*last) != 0 &&
                      surnameCounts[*last] == 1;
        }
        if (!isMatch) continue;
        matched.insert(std::move(folded));
        out.push_back(candidate);
    }
    return out;
}

std::vector<std::string> NarrativeHarvest::jerseyMentions(std::string_view text) {
    if (text.empty()) return {};
    std::vector<std::string> out;
    for (std::string_view pattern : kJerseyPatterns) {
        const auto regex = text::Regex::compile(pattern);
        if (!regex) continue;
        for (const text::Regex::Match& match : regex->allMatches(text)) {
            if (match.groups.size() < 2 || !match.groups[1] || match.groups[1]->empty()) continue;
            auto number = decimalNumber(*match.groups[1]);
            if (!number || std::find(out.begin(), out.end(), *number) != out.end()) continue;
            out.push_back(std::move(*number));
        }
    }
    return out;
}

std::vector<std::string>
NarrativeHarvest::resolveJerseys(const std::vector<std::string>& numbers,
                                 const std::map<std::string, std::vector<std::string>>& codeMap) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& number : numbers) {
        const auto it = codeMap.find(number);
        if (it == codeMap.end() || it->second.size() != 1) continue;
        const std::string& name = it->second.front();
        if (seen.insert(text::lowercased(name)).second) out.push_back(name);
    }
    return out;
}

} // namespace quillon::core
