#include "app/shell/DirectoryOpenPerf.h"

#include "app/shell/PerfEpoch.h"
#include "app/shell/PerfSwitch.h"
#include "core/common/Log.h"

#include <fmt/format.h>

namespace quillon::app {

namespace {

PerfSwitch& perfSwitch() {
    static PerfSwitch instance("Quillon.dirOpenPerf", {"QUILLON_DIR_OPEN_PERF"});
    return instance;
}

// Named by the load generation; -1 when no open is timed.
PerfEpoch<std::int64_t>& epoch() {
    static PerfEpoch<std::int64_t> instance(-1);
    return instance;
}

} // namespace

bool DirectoryOpenPerf::enabled() { return perfSwitch().enabled(); }
void DirectoryOpenPerf::setEnabled(bool on) { perfSwitch().set(on); }
PerfInstant DirectoryOpenPerf::now() { return perfSwitch().now(); }

void DirectoryOpenPerf::noteOpen(const std::string& label, std::int64_t generation) {
    if (!enabled()) return;
    epoch().begin(generation);
    core::log::info("[diropen] \u2500\u2500 open \u2192 {}", label);
}

void DirectoryOpenPerf::sinceOpen(const std::string& stage, std::int64_t generation) {
    if (!enabled()) return;
    if (const auto ms = epoch().elapsed(generation)) core::log::info("[diropen] +{:.0f}ms {}", *ms, stage);
}

void DirectoryOpenPerf::recordStage(const std::string& label, PerfInstant since, std::int64_t generation,
                                    const std::string& detail) {
    if (!enabled()) return;
    epoch().record(generation, {label, perfMillisecondsSince(since), detail});
}

void DirectoryOpenPerf::settle(const std::string& label, std::int64_t generation, std::int64_t totalAssets) {
    if (!enabled()) return;
    if (const auto report = epoch().take(generation, true))
        core::log::info("{}", fmt::join(settleLines(label, totalAssets, report->totalMs, report->stages), "\n"));
}

std::vector<std::string> DirectoryOpenPerf::settleLines(const std::string& label, std::int64_t totalAssets,
                                                        double totalMs, const std::vector<PerfStage>& stages) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("[diropen] \u2500\u2500 settled \u2192 {}: {} assets, click-to-settle {:.0f}ms", label,
                                totalAssets, totalMs));
    for (const auto& stage : stages) {
        const double share = totalMs > 0 ? stage.ms / totalMs * 100 : 0;
        lines.push_back(fmt::format("[diropen]    {:7.0f}ms  {:4.1f}%  {}{}", stage.ms, share, stage.label,
                                    stage.detail.empty() ? "" : " \u2014 " + stage.detail));
    }
    return lines;
}

} // namespace quillon::app
