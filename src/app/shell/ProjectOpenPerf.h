#pragma once

#include "app/shell/PerfStage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::app {

// Opt-in timing of a project open, from the click to footage on screen: "[projperf]" lines. The epoch is named
// by the project and lasts until the next open. Switched by "Quillon.projectOpenPerf", "QUILLON_PROJECT_OPEN_PERF"
// or "QUILLON_SELFTEST_PROJECT". Off, every call returns at once without reading the clock. Any thread.
class ProjectOpenPerf {
public:
    static bool enabled();
    static void setEnabled(bool on);
    static PerfInstant now();

    static void noteOpen(const std::string& project, std::int64_t members);
    static void sinceOpen(const std::string& stage, const std::string& project);
    // Needs no epoch: the time since `since`.
    static void mark(const std::string& label, PerfInstant since);
    static void recordStage(const std::string& label, PerfInstant since, const std::string& project,
                            const std::string& detail = {});
    // Writes the finish report as one message and empties the stages; the epoch stays.
    static void finish(const std::string& project, const std::string& outcome);

    // The finish report's lines.
    static std::vector<std::string> finishLines(const std::string& project, const std::string& outcome, double totalMs,
                                                const std::vector<PerfStage>& stages);
};

} // namespace quillon::app
