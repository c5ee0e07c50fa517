#pragma once

#include "core/jobs/AssetJobKind.h"

#include <chrono>
#include <cstdint>

namespace quillon::core {

// The running total of one ambient kind of work: units announced and units done since the lane began.
struct AmbientLane {
    AssetJobKind kind = AssetJobKind::contentKey;
    std::chrono::system_clock::time_point startedAt;
    std::int64_t total = 0;
    std::int64_t done = 0;
    bool isVisible = false;
    bool operator==(const AmbientLane&) const = default;
};

} // namespace quillon::core
