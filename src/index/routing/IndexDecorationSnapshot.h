#pragma once

#include "core/common/AssetID.h"
#include "index/tables/media/LogDetectionRow.h"
#include "sidecar/format/Reframe.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace quillon::index {

class Database;

// The grid decorations of one index, read in one go. A component is none when its own read failed.
struct IndexDecorationSnapshot {
    std::optional<std::unordered_map<core::AssetID, std::int64_t>> ratings;
    std::optional<std::unordered_map<core::AssetID, std::int64_t>> flags;
    std::optional<std::unordered_map<core::AssetID, sidecar::Reframe>> reframes;
    std::optional<std::unordered_map<core::AssetID, std::string>> logOverrides;
    std::optional<std::unordered_map<core::AssetID, LogDetectionRow>> logDetections;
    std::optional<std::set<core::AssetID>> logged; // clips with any logged field
    bool operator==(const IndexDecorationSnapshot&) const = default;

    // True when every read failed.
    bool isEmpty() const;

    // Reads the six components one after the other, each failure caught on its own, raced against
    // `seconds`; none only when the limit passed first (the reads then finish in the background and
    // their result is dropped). Blocking.
    static std::optional<IndexDecorationSnapshot> read(std::shared_ptr<Database> database, double seconds);
};

} // namespace quillon::index
