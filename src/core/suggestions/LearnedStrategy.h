#pragma once

#include "core/palette/FieldKind.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct LogSelectorProfile;
struct TermLexicon;

// One observed value and how often it occurred.
struct LearnedValue {
    std::string value;
    std::int64_t count = 0;

    bool operator==(const LearnedValue&) const = default;
};

struct LearnedPerson {
    enum class Role { athlete, coach };

    std::string name; // as a rule the surname, a comma and the first names
    std::int64_t count = 0;
    Role role = Role::athlete;

    bool operator==(const LearnedPerson&) const = default;
};

std::string_view toString(LearnedPerson::Role role);
std::optional<LearnedPerson::Role> learnedPersonRoleFromString(std::string_view raw);

// One lexicon category found in the file names, with its values.
struct LearnedField {
    std::string key;
    std::string label;
    FieldKind kind = FieldKind::text;
    bool multi = false;
    std::vector<LearnedValue> values;

    bool operator==(const LearnedField&) const = default;
};

// What one file name says.
struct LearnedFile {
    std::string filename;
    std::vector<std::string> players;
    std::vector<std::string> coaches;
    std::optional<std::string> passer;
    std::map<std::string, std::vector<std::string>> fieldValues;
    bool good = false;
    std::vector<std::string> modifiers;
    std::vector<std::string> keywords;

    bool operator==(const LearnedFile&) const = default;
};

// Two spellings of one person; `duplicate` is folded into `canonical`.
struct MergeSuggestion {
    std::string canonical;
    std::string duplicate;
    std::string reason; // "same surname, N-char difference"

    bool operator==(const MergeSuggestion&) const = default;
};

// The file-naming strategy learned from a set of file names.
struct LearnedStrategy {
    std::int64_t fileCount = 0;
    std::vector<LearnedPerson> people;
    std::vector<LearnedField> fields;
    std::vector<LearnedValue> modifiers;
    std::int64_t goodTakeCount = 0;
    std::vector<LearnedFile> files;
    std::vector<LearnedValue> unmatchedTerms;
    std::vector<LearnedValue> possiblePeople;

    bool operator==(const LearnedStrategy&) const = default;

    // A new user profile: a players field backed by a roster of the athletes, a take flag, one field
    // per field with values counted at least `minValueCount` times, one toggle per such modifier, and
    // keywords and subjects. Near-duplicate spellings of a person are folded first (safeMerges).
    LogSelectorProfile toProfile(std::string_view name, const TermLexicon& lexicon,
                                 std::int64_t minValueCount) const;

    // People of one role and surname whose first names are at most `maxDistance` edits apart; the
    // person named in more files (then the alphabetically first) stays.
    std::vector<MergeSuggestion> mergeSuggestions(std::int64_t maxDistance) const;
    // The suggestions at distance 1 between names that both carry a comma.
    std::vector<MergeSuggestion> safeMerges() const;
    // A copy with the merges carried out on the people and the files' players and passers.
    LearnedStrategy applying(const std::vector<MergeSuggestion>& merges) const;

private:
    std::vector<LearnedField> keptFields(std::int64_t threshold) const;
};

} // namespace quillon::core
