#pragma once

#include "core/common/AssetID.h"
#include "sidecar/format/Segment.h"

#include <unordered_map>
#include <vector>

namespace quillon::app {

// What the reel draws over each clip besides its pictures: the clip's live segments by in-point.
struct ReelRailData {
    std::unordered_map<core::AssetID, std::vector<sidecar::Segment>> segmentsByAsset;
    bool operator==(const ReelRailData&) const = default;
};

} // namespace quillon::app
