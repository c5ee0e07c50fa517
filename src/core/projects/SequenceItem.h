#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One entry of a sequence: a whole clip, or one segment of a clip.
struct SequenceItem {
    std::string id;                       // lower case
    std::optional<std::string> segmentID; // lower case; absent for a whole-clip item
    std::optional<std::string> assetContentKey;
    std::string pathHint;
    std::optional<std::int64_t> tInMs; // for a segment item, copied when the item was made
    std::optional<std::int64_t> tOutMs;
    std::string orderKey{"i"};
    std::optional<std::string> note;
    bool deleted = false;
    UnixTime addedAt{};
    UnixTime updatedAt{};

    SequenceItem() = default;
    // Lower-cases the id and a present segment id.
    SequenceItem(std::string_view id, std::optional<std::string> segmentID,
                 std::optional<std::string> assetContentKey, std::string pathHint,
                 std::optional<std::int64_t> tInMs, std::optional<std::int64_t> tOutMs, std::string orderKey,
                 std::optional<std::string> note, bool deleted, UnixTime addedAt, UnixTime updatedAt);

    bool isSegmentRef() const { return segmentID.has_value(); }
    // tOutMs - tInMs when both are present and tInMs is the smaller (saturating).
    std::optional<std::int64_t> cachedSpanMs() const;

    bool operator==(const SequenceItem&) const = default;
};

// Inside the project file. Reading throws DecodingError for a missing "id" or a value of the wrong type
// for any key but "t_in_ms", "t_out_ms" (absent then) and the dates (the date rule).
void to_json(nlohmann::json& j, const SequenceItem& item);
void from_json(const nlohmann::json& j, SequenceItem& item);

} // namespace quillon::core
