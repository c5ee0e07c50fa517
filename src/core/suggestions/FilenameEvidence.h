#pragma once

#include "core/suggestions/FieldSuggestion.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct LogFieldDefinition;
struct LogSuggestRequest;

// Finds values of a palette's fields in a clip's file name and the names of its two nearest folders.
// Pure functions only.
class FilenameEvidence {
public:
    FilenameEvidence() = delete;

    static constexpr std::string_view source = "filename";
    static constexpr double confidence = 0.7;
    static constexpr std::size_t folderDepth = 2;

    struct Haystack {
        std::string stem;
        std::vector<std::string> folders; // the grandparent first, the parent last

        bool operator==(const Haystack&) const = default;
    };

    // The reduced file name and at most `folderDepth` nearest folder names.
    static Haystack haystack(const std::filesystem::path& file);

    // Lower case, letters and numbers only, every other run one space, one space at each end
    // ("INT_Goal-Broll 2" -> " int goal broll 2 "); " " for text without letters or numbers.
    static std::string normalize(std::string_view text);

    // At most one suggestion per field, in the order of the request's fields.
    static std::vector<FieldSuggestion>
    suggest(std::string_view stem, const std::vector<std::string>& folders, const LogSuggestRequest& request);
    static std::vector<FieldSuggestion> suggest(const std::filesystem::path& file,
                                                const LogSuggestRequest& request);

private:
    // The number of letters and numbers of the normalised text.
    static std::size_t normalizedLength(std::string_view text);
    // The phrase occurs in the normalised haystack as a run of whole words.
    static bool phraseMatches(std::string_view hay, std::string_view phrase);

    static std::optional<FieldSuggestion>
    matchToggle(const std::string& hayStem, const std::string& hayFolders, const LogFieldDefinition& fieldDefinition);
    static std::optional<FieldSuggestion>
    matchLookup(const std::string& hayStem, const std::string& hayFolders, const LogFieldDefinition& fieldDefinition);
    static std::optional<FieldSuggestion>
    matchClosed(const std::string& hayStem, const std::string& hayFolders, const LogFieldDefinition& fieldDefinition);
};

} // namespace quillon::core
