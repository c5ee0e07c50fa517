#pragma once

#include "app/shell/PerfStage.h"

#include <cstdint>
#include <string>

namespace quillon::app {

// Opt-in timing of reel rebuilds: "[reelperf]" lines, no state. Switched by "Quillon.reelPerf". Off, every
// call returns at once without reading the clock. Any thread.
class ReelPerf {
public:
    static bool enabled();
    static void setEnabled(bool on);
    static PerfInstant now();

    static void mark(const std::string& label, std::int64_t count, PerfInstant since);
};

} // namespace quillon::app
