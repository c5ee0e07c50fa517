#pragma once

#include <chrono>
#include <string>

namespace quillon::app {

// Instants of the timing probes: the monotonic clock.
using PerfInstant = std::chrono::steady_clock::time_point;

// One timed stage of an open, kept in recording order for the open's report.
struct PerfStage {
    std::string label;
    double ms = 0; // the stage's duration
    std::string detail; // may be empty

    bool operator==(const PerfStage&) const = default;
};

// Milliseconds from `start` to now, fractional.
inline double perfMillisecondsSince(PerfInstant start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace quillon::app
