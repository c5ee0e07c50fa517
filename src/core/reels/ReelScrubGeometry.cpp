#include "core/reels/ReelScrubGeometry.h"

#include "core/timeline/MarkerInteraction.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::core {

std::int64_t ReelScrubBarTicks::tickIntervalMs(std::int64_t totalDurationMs) {
    const std::int64_t t = totalDurationMs / targetLabelCount;
    for (std::int64_t interval : niceIntervalsMs)
        if (interval >= t) return interval;
    return niceIntervalsMs.back();
}

std::vector<std::int64_t> ReelScrubBarTicks::tickOffsetsMs(std::int64_t totalDurationMs) {
    std::vector<std::int64_t> out;
    if (totalDurationMs <= 0) return out;
    const std::int64_t interval = tickIntervalMs(totalDurationMs);
    for (std::int64_t t = 0; t < totalDurationMs && out.size() < maximumTickCount; t += interval) {
        out.push_back(t);
        if (t > totalDurationMs - interval) break; // the next step would pass the total (or overflow)
    }
    return out;
}

std::string ReelScrubBarTicks::label(std::int64_t ms) {
    const std::int64_t t = std::max<std::int64_t>(ms, 0);
    const std::int64_t s = t / 1000;
    if (t < 3'600'000) return fmt::format("{}:{:02}", (s % 3600) / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", t / 3'600'000, (s % 3600) / 60, s % 60);
}

std::vector<std::int64_t>
ReelRailMapping::reelPositions(const std::vector<std::pair<AssetID, std::int64_t>>& points,
                               const ReelMap& map) {
    std::vector<std::int64_t> out;
    out.reserve(points.size());
    for (const auto& [id, t] : points)
        if (const auto reel = map.reelPosition(id, t)) out.push_back(*reel);
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<ReelScrubResolution::Result>
ReelScrubResolution::resolve(std::int64_t rawReelMs, bool snapping, std::span<const std::int64_t> candidates,
                             const ReelMap& map) {
    std::int64_t t = rawReelMs;
    if (snapping)
        if (const auto snapped = ScrubSnap::nearest(candidates, rawReelMs)) t = *snapped;
    const auto position = map.position(t);
    if (!position) return std::nullopt;
    return Result{t, position->assetID, position->tMs};
}

} // namespace quillon::core
