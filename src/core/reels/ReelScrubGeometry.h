#pragma once

#include "core/common/AssetID.h"
#include "core/reels/ReelMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// Ticks and labels of the reel's scrub bar.
struct ReelScrubBarTicks {
    // 1 s to 12 h.
    static constexpr std::array<std::int64_t, 17> niceIntervalsMs{
        1000,   2000,   5000,    10000,   15000,   30000,    60000,    120000,  300000,
        600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000};
    static constexpr int targetLabelCount = 8;
    // At most this many ticks, whatever the length (a reel of corrupt durations cannot exhaust memory).
    static constexpr std::size_t maximumTickCount = 10000;

    // The first nice interval not below total / 8 (12 h beyond that).
    static std::int64_t tickIntervalMs(std::int64_t totalDurationMs);
    // 0, i, 2i, ... below the total; empty for a total of 0 or less.
    static std::vector<std::int64_t> tickOffsetsMs(std::int64_t totalDurationMs);
    // "m:ss" below an hour, "h:mm:ss" from an hour on.
    static std::string label(std::int64_t ms);
};

// Clip-local marks placed on the reel.
struct ReelRailMapping {
    // Reel times of the points whose clip is on the reel, ascending.
    static std::vector<std::int64_t>
    reelPositions(const std::vector<std::pair<AssetID, std::int64_t>>& points, const ReelMap& map);
};

// A scrub position on the reel resolved to a clip and a time, with optional snapping.
struct ReelScrubResolution {
    struct Result {
        std::int64_t reelMs = 0;
        AssetID assetID;
        std::int64_t tMs = 0;
        bool operator==(const Result&) const = default;
    };

    // With snapping the nearest candidate at any distance replaces the raw time (candidates ascending).
    static std::optional<Result> resolve(std::int64_t rawReelMs, bool snapping,
                                         std::span<const std::int64_t> candidates, const ReelMap& map);
};

} // namespace quillon::core
