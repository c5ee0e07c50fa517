#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::core {

// How the audio tracks of a multi-track source gather into groups shown as one lane.
struct WaveformGrouping {
    static constexpr int defaultGroupSize = 2;
    // Only groups 0 to 15 get a cached lane of their own.
    static constexpr int maxGroups = 16;

    static int displayLaneCount(std::int64_t audioTrackCount) { return audioTrackCount > 0 ? 1 : 0; }

    // Consecutive runs of `size` track indices from 0, the last one shorter; empty for fewer than two
    // tracks or a size below 1. No upper limit on the number of groups.
    static std::vector<std::vector<std::int64_t>> plan(std::int64_t audioTrackCount, std::int64_t size);
    // "A1" for track 0, "A1–A2" for tracks 0 and 1 (first and last element, in list order), "A?" for none.
    static std::string label(const std::vector<std::int64_t>& trackIndices);
};

} // namespace quillon::core
