#pragma once

#include "core/media/SlowMotionSignal.h"
#include "core/media/SlowMotionVerdict.h"

namespace quillon::core {

// Decides from frame rates and metadata tags whether a clip was shot for slow motion. Pure.
class SlowMotionDetector {
public:
    SlowMotionDetector() = delete;

    // From this rate on a clip counts as slow motion.
    static constexpr double highSpeedThreshold = 90;
    // A capture rate at least this many times the playback rate counts as slow motion.
    static constexpr double overcrankRatio = 1.8;
    static constexpr double highSpeedCaptureFPS = 120;
    static constexpr double ambiguousLowerFPS = 61;

    static SlowMotionVerdict detect(const SlowMotionSignal& signal);
};

} // namespace quillon::core
