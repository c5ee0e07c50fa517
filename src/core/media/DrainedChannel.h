#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One decoded channel as an audio drain reports it.
struct DrainedChannel {
    std::int64_t trackIndex = 0;     // position of its audio track among the source's audio tracks
    std::int64_t channelInTrack = 0; // from 0
    std::optional<std::string> label;
    float peak = 0;                             // largest magnitude of the whole channel, not clamped
    std::optional<std::vector<float>> buckets;  // absent when the channel was not accumulated

    bool operator==(const DrainedChannel&) const = default;
};

} // namespace quillon::core
