#include "app/shell/ProjectOpenPerf.h"

#include "app/shell/PerfEpoch.h"
#include "app/shell/PerfSwitch.h"
#include "core/common/Log.h"

#include <fmt/format.h>


namespace quillon::app {

namespace {

PerfSwitch& perfSwitch() {
    static PerfSwitch instance("Quillon.projectOpenPerf", {"QUILLON_PROJECT_OPEN_PERF", "QUILLON_SELFTEST_PROJECT"});
    return instance;
}

// Named by the project; it stays until the next open.
PerfEpoch<std::string>& epoch() {
    static PerfEpoch<std::string> instance("");
    return instance;
}

std::string stageLine(const std::string& label, double ms, double totalMs) {
    const double share = totalMs > 0 ? ms / totalMs * 100 : 0;
    return fmt::format("[projperf]    {:<42} {:9.1f}ms  {:5.1f}%", label, ms, share);
}

} // namespace

bool ProjectOpenPerf::enabled() { return perfSwitch().enabled(); }
void ProjectOpenPerf::setEnabled(bool on) { perfSwitch().set(on); }
PerfInstant ProjectOpenPerf::now() { return perfSwitch().now(); }

void ProjectOpenPerf::noteOpen(const std::string& project, std::int64_t members) {
    if (!enabled()) return;
    epoch().begin(project);
    core::log::info("[projperf] \u2500\u2500 open \u2192 {} ({} members)", project, members);
}

void ProjectOpenPerf::sinceOpen(const std::string& stage, const std::string& project) {
    if (!enabled()) return;
    if (const auto ms = epoch().elapsed(project))
        core::log::info("[projperf] +{:.1f}ms {} \u2014 {}", *ms, stage, project);
}

void ProjectOpenPerf::mark(const std::string& label, PerfInstant since) {
    if (!enabled()) return;
    core::log::info("[projperf] {} took {:.1f}ms", label, perfMillisecondsSince(since));
}

void ProjectOpenPerf::recordStage(const std::string& label, PerfInstant since, const std::string& project,
                                  const std::string& detail) {
    if (!enabled()) return;
    epoch().record(project, {label, perfMillisecondsSince(since), detail});
}

void ProjectOpenPerf::finish(const std::string& project, const std::string& outcome) {
    if (!enabled()) return;
    // The epoch stays: a second finish reports again, with no stages.
    if (const auto report = epoch().take(project, false))
        core::log::info("{}", fmt::join(finishLines(project, outcome, report->totalMs, report->stages), "\n"));
}

std::vector<std::string> ProjectOpenPerf::finishLines(const std::string& project, const std::string& outcome,
                                                      double totalMs, const std::vector<PerfStage>& stages) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("[projperf] \u2550\u2550 {} \u2014 {}", project, outcome));
    double sum = 0;
    for (const auto& stage : stages) {
        sum += stage.ms;
        lines.push_back(stageLine(stage.label, stage.ms, totalMs) + "  " + stage.detail);
    }
    lines.push_back(stageLine("unaccounted (main-actor contention)", totalMs - sum, totalMs));
    lines.push_back(fmt::format("[projperf] \u2550\u2550 CLICK \u2192 FOOTAGE ON SCREEN: {:.1f}ms", totalMs));
    return lines;
}

} // namespace quillon::app
