#pragma once

#include "core/time/UnixTime.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

class Database;

// One known tag: how many clips carry it (plus one per later application) and when it was last applied.
struct TagEntry {
    std::string tag;
    std::int64_t useCount = 0;
    std::optional<core::UnixTime> lastUsedAt;
    bool operator==(const TagEntry&) const = default;
};

struct TagSuggestion {
    std::string tag;
    std::int64_t useCount = 0;
    std::optional<core::UnixTime> lastUsedAt;
    double score = 0;     // 0.5 fuzzy + 0.3 recency + 0.2 frequency
    double fuzzy = 0;     // 1.0 prefix, 0.85 substring, 0.5 in-order characters
    double recency = 0;   // half-life of 30 days
    double frequency = 0; // log10(count + 1) / 5, at most 1
    bool operator==(const TagSuggestion&) const = default;
};

// The tags in use, for completing tag entry as the user types. In memory only; thread-safe.
class TagVocabulary {
public:
    std::size_t count() const;
    // Replaces the entries with the index's; on a failed read the entries stay as they were.
    void load(Database& database);
    // Counts one more use of a tag (matched without regard to case), or appends it.
    void registerTag(std::string_view tag, core::UnixTime at);
    // Best first, at most `limit` (none for a negative limit or a blank query).
    std::vector<TagSuggestion> suggest(std::string_view prefix, std::int64_t limit, core::UnixTime now) const;
    void clear();
    std::vector<TagEntry> snapshot() const;

    // Both texts already lower-cased.
    static double fuzzyScore(std::string_view query, std::string_view candidate);

private:
    mutable std::mutex mutex_;
    std::vector<TagEntry> entries_;
};

} // namespace quillon::index
