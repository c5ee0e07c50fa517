#pragma once

#include "app/shell/PerfStage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::app {

// Opt-in timing of a folder open, from the click to the settled grid: "[diropen]" lines. One epoch at a time,
// named by the load generation; marks of another generation are ignored. Switched by "Quillon.dirOpenPerf" or
// "QUILLON_DIR_OPEN_PERF". Off, every call returns at once without reading the clock. Any thread.
class DirectoryOpenPerf {
public:
    static bool enabled();
    static void setEnabled(bool on);
    // Start instant for recordStage: the clock when on, a zero instant when off.
    static PerfInstant now();

    // Starts the epoch of `generation`, dropping the stages of an earlier one.
    static void noteOpen(const std::string& label, std::int64_t generation);
    // "[diropen] +<ms>ms <stage>", the time since the epoch.
    static void sinceOpen(const std::string& stage, std::int64_t generation);
    // Keeps a stage from `since` to now for the settle report.
    static void recordStage(const std::string& label, PerfInstant since, std::int64_t generation,
                            const std::string& detail = {});
    // Writes the settle report as one message and ends the epoch.
    static void settle(const std::string& label, std::int64_t generation, std::int64_t totalAssets);

    // The settle report's lines.
    static std::vector<std::string> settleLines(const std::string& label, std::int64_t totalAssets, double totalMs,
                                                const std::vector<PerfStage>& stages);
};

} // namespace quillon::app
