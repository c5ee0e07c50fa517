#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct LogFieldDefinition;
struct LogSelectorProfile;

// Finds the names of known people in free text: the model's prose about a clip, a region label, a
// stored description. Pure functions.
struct NarrativeHarvest {
    static constexpr std::string_view source = "narrative";
    static constexpr double confidence = 0.45;
    static constexpr std::string_view newSuggestionNote =
        "Named in the model's own description but missing from the field \u2014 verify.";
    static constexpr std::string_view extendedNoteSuffix =
        ": named in the AI description (narrative harvest).";

    // The rationale, then the distinct values of the profile's AI-description fields, one per line.
    static std::string corpus(const std::optional<std::string>& rationale, const LogSelectorProfile& profile,
                              const std::map<std::string, std::vector<std::string>>& extraFields);
    // Option values, then code-map names; trimmed, distinct ignoring case, first spelling kept.
    static std::vector<std::string> candidateNames(const LogFieldDefinition& fieldDefinition);
    // Lower-cased words split at white space and commas, outer punctuation removed.
    static std::vector<std::string> words(std::string_view text);
    // True when `phrase` occurs in `words` as a contiguous run.
    static bool window(const std::vector<std::string>& words, const std::vector<std::string>& phrase);
    // The last word of the name ("Smith, Jane": the last word before the comma).
    static std::optional<std::string> surname(std::string_view name);
    // The candidates the text mentions by full name, reversed two-word name or unshared surname, in
    // candidate order.
    static std::vector<std::string> nameMatches(std::string_view text,
                                                const std::vector<std::string>& candidates);
    // Jersey numbers written as "#7", "No. 7" or "number 7", in decimal, each once.
    static std::vector<std::string> jerseyMentions(std::string_view text);
    // The one name each number stands for; numbers with no name or several are ignored.
    static std::vector<std::string>
    resolveJerseys(const std::vector<std::string>& numbers,
                   const std::map<std::string, std::vector<std::string>>& codeMap);
};

} // namespace quillon::core
