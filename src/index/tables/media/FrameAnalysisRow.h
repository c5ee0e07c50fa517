#pragma once

#include "core/time/UnixTime.h"

#include <cstdint>
#include <string>

namespace quillon::index {

// A clip's stored shot-framing analysis.
struct FrameAnalysisRow {
    std::string framing;
    bool inMotion = false;
    std::int64_t bodyCount = 0;
    double medianBodyArea = 0;
    core::UnixTime detectedAt{};
    bool operator==(const FrameAnalysisRow&) const = default;
};

} // namespace quillon::index
