#pragma once

#include "core/projects/SequenceItem.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// An ordered string of clips and clip segments inside a project.
struct ClipSequence {
    static constexpr std::string_view draftStatus = "draft";
    static constexpr std::string_view confirmedStatus = "confirmed";

    std::string id; // lower case
    std::string name;
    std::string status{draftStatus}; // any other text is kept as it is
    std::optional<std::string> author;
    bool deleted = false;
    UnixTime createdAt{};
    UnixTime updatedAt{};
    std::vector<SequenceItem> items; // stored order; tombstones stay

    ClipSequence() = default;
    // Lower-cases the id.
    ClipSequence(std::string_view id, std::string name, std::string status, std::optional<std::string> author,
                 bool deleted, UnixTime createdAt, UnixTime updatedAt, std::vector<SequenceItem> items);

    bool isConfirmed() const { return status == confirmedStatus; }
    // Items that are not deleted, by order key, then id (stable).
    std::vector<SequenceItem> liveItems() const;

    // The winning version of one item: later updatedAt, then the tombstone, then A when equal, then the
    // version whose text orders first.
    static SequenceItem mergedItem(const SequenceItem& a, const SequenceItem& b);
    // One item per id, sorted by order key, then id.
    static std::vector<SequenceItem> mergedItems(const std::vector<SequenceItem>& a,
                                                 const std::vector<SequenceItem>& b);
    // The record winner (its text taken without items) with the merged items, the earlier createdAt
    // and the later updatedAt.
    static ClipSequence merged(const ClipSequence& a, const ClipSequence& b);
    // Absent when both are absent; otherwise one sequence per id, sorted by id.
    static std::optional<std::vector<ClipSequence>>
    mergedLists(const std::optional<std::vector<ClipSequence>>& a,
                const std::optional<std::vector<ClipSequence>>& b);

    bool operator==(const ClipSequence&) const = default;
};

// Inside the project file. Reading throws DecodingError for a missing "id" or "name" and a value of the
// wrong type for "id", "name", "status", "author" or "deleted"; items that fail are dropped alone.
void to_json(nlohmann::json& j, const ClipSequence& sequence);
void from_json(const nlohmann::json& j, ClipSequence& sequence);

} // namespace quillon::core
