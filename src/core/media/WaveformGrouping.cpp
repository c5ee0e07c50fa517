#include "core/media/WaveformGrouping.h"

#include <algorithm>

namespace quillon::core {

std::vector<std::vector<std::int64_t>> WaveformGrouping::plan(std::int64_t audioTrackCount, std::int64_t size) {
    std::vector<std::vector<std::int64_t>> groups;
    if (audioTrackCount < 2 || size <= 0) return groups;
    for (std::int64_t start = 0; start < audioTrackCount; start += size) {
        std::vector<std::int64_t> group;
        for (std::int64_t i = start; i < std::min(start + size, audioTrackCount); ++i)
            group.push_back(i);
        groups.push_back(std::move(group));
    }
    return groups;
}

std::string WaveformGrouping::label(const std::vector<std::int64_t>& trackIndices) {
    if (trackIndices.empty()) return "A?";
    const auto first = trackIndices.front();
    const auto last = trackIndices.back();
    if (first == last) return "A" + std::to_string(first + 1);
    return "A" + std::to_string(first + 1) + "\u2013A" + std::to_string(last + 1);
}

} // namespace quillon::core
