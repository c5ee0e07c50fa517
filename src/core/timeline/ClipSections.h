#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::core {

// Section boundaries of one clip, cut at its markers and at the edges of its segments (milliseconds).
struct ClipSections {
    // Marker times in order, then each segment's in and out point; negative values and repeats dropped,
    // sorted ascending.
    static std::vector<std::int64_t>
    boundariesMs(const std::vector<std::int64_t>& markerTimesMs,
                 const std::vector<std::pair<std::int64_t, std::int64_t>>& segmentRangesMs);
    // The first boundary (of an ascending list) strictly beyond `fromMs` + graceMs going forward, or
    // strictly before `fromMs` - graceMs going backward; nothing when none qualifies.
    static std::optional<std::int64_t> nextBoundaryMs(const std::vector<std::int64_t>& boundaries,
                                                      std::int64_t fromMs, bool forward,
                                                      std::int64_t graceMs);
};

} // namespace quillon::core
