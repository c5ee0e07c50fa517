#include "core/suggestions/FilenameEvidence.h"

#include "core/suggestions/FilenameStrategyLearner.h"
#include "core/suggestions/LogFieldDefinition.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/palette/LookupResolver.h"
#include "core/common/Text.h"
#include "core/common/Graphemes.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::core {

namespace {

struct Normalized {
    std::string text;
    std::size_t letters = 0;
};

Normalized normalized(std::string_view input) {
    Normalized out{" ", 0};
    bool lastWasSpace = true;
    for (const std::string& character : detail::graphemes(text::lowercased(input))) {
        if (detail::isLetterOrNumber(character)) {
            out.text += character;
            ++out.letters;
            lastWasSpace = false;
        } else if (!lastWasSpace) {
            out.text += ' ';
            lastWasSpace = true;
        }
    }
    if (!lastWasSpace) out.text += ' ';
    return out;
}

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> splitWords(std::string_view hay) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < hay.size()) {
        const auto end = std::min(hay.find(' ', start), hay.size());
        if (end > start) words.emplace_back(hay.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// “A”, “B” named in the filename/folders
std::string noteFor(const std::vector<std::string>& matched) {
    return "\u201C" + join(matched, "\u201D, \u201C") + "\u201D named in the filename/folders";
}

FieldSuggestion suggestion(const LogFieldDefinition& fieldDefinition, std::vector<std::string> values,
                           const std::vector<std::string>& matched) {
    return {fieldDefinition.key,
            fieldDefinition.label,
            std::move(values),
            FilenameEvidence::confidence,
            std::string(FilenameEvidence::source),
            noteFor(matched)};
}

} // namespace

FilenameEvidence::Haystack FilenameEvidence::haystack(const std::filesystem::path& file) {
    std::vector<std::string> components;
    for (const auto& part : file) {
        std::string piece = part.string();
        if (piece.empty() || piece == "/") continue;
        components.push_back(std::move(piece));
    }
    Haystack out;
    if (components.empty()) return out;
    out.stem = FilenameStrategyLearner::normalizeStem(components.back());
    components.pop_back();
    const std::size_t keep = std::min(components.size(), folderDepth);
    out.folders.assign(components.end() - static_cast<std::ptrdiff_t>(keep), components.end());
    return out;
}

std::string FilenameEvidence::normalize(std::string_view text) {
    return normalized(text).text;
}

std::size_t FilenameEvidence::normalizedLength(std::string_view text) {
    return normalized(text).letters;
}

bool FilenameEvidence::phraseMatches(std::string_view hay, std::string_view phrase) {
    const std::string norm = normalize(phrase);
    const std::string_view words = trimSpaces(norm);
    if (words.empty()) return false;
    std::string needle;
    needle.reserve(words.size() + 2);
    needle.append(1, ' ').append(words).append(1, ' ');
    return hay.find(needle) != std::string_view::npos;
}

std::vector<FieldSuggestion> FilenameEvidence::suggest(std::string_view stem,
                                                       const std::vector<std::string>& folders,
                                                       const LogSuggestRequest& request) {
    const std::string hayStem = normalize(stem);
    const std::string hayFolders = normalize(join(folders, " "));
    std::vector<FieldSuggestion> out;
    if (trimSpaces(hayStem).empty() && trimSpaces(hayFolders).empty()) return out;
    for (const LogFieldDefinition& fieldDefinition : request.fields) {
        std::optional<FieldSuggestion> found;
        if (fieldDefinition.kind == "toggle")
            found = matchToggle(hayStem, hayFolders, fieldDefinition);
        else if (fieldDefinition.kind == "players" || fieldDefinition.kind == "subject")
            found = matchLookup(hayStem, hayFolders, fieldDefinition);
        else if (!fieldDefinition.options.empty())
            found = matchClosed(hayStem, hayFolders, fieldDefinition);
        if (found && !found->values.empty()) out.push_back(std::move(*found));
    }
    return out;
}

std::vector<FieldSuggestion> FilenameEvidence::suggest(const std::filesystem::path& file,
                                                       const LogSuggestRequest& request) {
    const Haystack hay = haystack(file);
    return suggest(hay.stem, hay.folders, request);
}

std::optional<FieldSuggestion> FilenameEvidence::matchToggle(const std::string& hayStem,
                                                             const std::string& hayFolders,
                                                             const LogFieldDefinition& fieldDefinition) {
    for (const std::string* name : {&fieldDefinition.key, &fieldDefinition.label}) {
        if (normalizedLength(*name) < 3) continue;
        if (phraseMatches(hayStem, *name) || phraseMatches(hayFolders, *name))
            return suggestion(fieldDefinition, {"true"}, {*name});
    }
    return std::nullopt;
}

std::optional<FieldSuggestion> FilenameEvidence::matchLookup(const std::string& hayStem,
                                                             const std::string& hayFolders,
                                                             const LogFieldDefinition& fieldDefinition) {
    const std::vector<LookupEntry> entries = LookupResolver::entries(fieldDefinition);
    if (entries.empty()) return std::nullopt;
    const LookupResolver::PreparedEntries prepared(entries);

    struct Found {
        std::string canonical;
        std::string matched;
    };
    std::vector<Found> found;
    std::set<std::string> seen;

    for (const std::string* hay : {&hayStem, &hayFolders}) {
        const std::vector<std::string> words = splitWords(*hay);
        for (std::size_t length = std::min<std::size_t>(words.size(), 3); length >= 1; --length) {
            for (std::size_t start = 0; start + length <= words.size(); ++start) {
                const std::string phrase = join(
                    std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(start),
                                             words.begin() + static_cast<std::ptrdiff_t>(start + length)),
                    " ");
                if (length == 1 && normalizedLength(phrase) < 3) continue;
                const LookupResolution resolution =
                    LookupResolver::resolution(phrase, prepared, std::nullopt);
                const LookupEntry* entry = resolution.resolvedEntry();
                if (!entry) continue;
                if (seen.insert(text::lowercased(entry->canonical)).second)
                    found.push_back({entry->canonical, phrase});
            }
        }
    }
    if (found.empty()) return std::nullopt;
    if (!fieldDefinition.multiValue) found.resize(1);

    std::vector<std::string> values;
    std::vector<std::string> matched;
    for (Found& f : found) {
        values.push_back(std::move(f.canonical));
        matched.push_back(std::move(f.matched));
    }
    return suggestion(fieldDefinition, std::move(values), matched);
}

std::optional<FieldSuggestion> FilenameEvidence::matchClosed(const std::string& hayStem,
                                                             const std::string& hayFolders,
                                                             const LogFieldDefinition& fieldDefinition) {
    struct Hit {
        std::string canonical;
        std::string matched;
        bool inStem = false;
        std::size_t len = 0;
    };
    // A stem find beats a folder find; in the same place the strictly longer one wins.
    const auto better = [](const Hit& candidate, const Hit& current) {
        if (candidate.inStem != current.inStem) return candidate.inStem;
        return candidate.len > current.len;
    };

    std::vector<Hit> hits;
    const auto record = [&](Hit hit) {
        const std::string key = text::lowercased(hit.canonical);
        const auto existing = std::find_if(
            hits.begin(), hits.end(), [&](const Hit& h) { return text::lowercased(h.canonical) == key; });
        if (existing == hits.end())
            hits.push_back(std::move(hit));
        else if (better(hit, *existing))
            *existing = std::move(hit);
    };
    const auto look = [&](const std::string& value, const std::string& text, std::size_t len) {
        if (phraseMatches(hayStem, text))
            record({value, text, true, len});
        else if (phraseMatches(hayFolders, text))
            record({value, text, false, len});
    };

    for (const LogOptionDefinition& option : fieldDefinition.options) {
        const std::string& value = option.value;
        if (const std::size_t len = normalizedLength(value); len >= 3) look(value, value, len);
        if (const auto synonyms = fieldDefinition.synonyms.find(value); synonyms != fieldDefinition.synonyms.end())
            for (const std::string& synonym : synonyms->second)
                if (const std::size_t len = normalizedLength(synonym); len >= 2) look(value, synonym, len);
    }
    if (hits.empty()) return std::nullopt;

    if (!fieldDefinition.multiValue) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < hits.size(); ++i)
            if (better(hits[i], hits[best])) best = i;
        hits = {hits[best]};
    }

    std::vector<std::string> values;
    std::vector<std::string> matched;
    for (Hit& hit : hits) {
        values.push_back(std::move(hit.canonical));
        matched.push_back(std::move(hit.matched));
    }
    return suggestion(fieldDefinition, std::move(values), matched);
}

} // namespace quillon::core
