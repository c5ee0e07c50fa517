#include "app/shell/SelectionPerf.h"

#include "app/shell/PerfEpoch.h"
#include "app/shell/PerfSwitch.h"
#include "core/common/Log.h"


namespace quillon::app {

namespace {

PerfSwitch& perfSwitch() {
    static PerfSwitch instance("Quillon.selectionPerf", {"QUILLON_SELFTEST_SELECT"});
    return instance;
}

// Named by the selected clip; selection marks record no stages.
PerfEpoch<std::string>& epoch() {
    static PerfEpoch<std::string> instance("");
    return instance;
}

} // namespace

bool SelectionPerf::enabled() { return perfSwitch().enabled(); }
void SelectionPerf::setEnabled(bool on) { perfSwitch().set(on); }
PerfInstant SelectionPerf::now() { return perfSwitch().now(); }

void SelectionPerf::noteSelectionChanged(const std::string& clip) {
    if (!enabled()) return;
    epoch().begin(clip);
    core::log::info("[selperf] \u2500\u2500 selection \u2192 {}", clip);
}

void SelectionPerf::mark(const std::string& label, const std::string& clip, PerfInstant since) {
    if (!enabled()) return;
    core::log::info("[selperf] {} {:.1f}ms \u2014 {}", label, perfMillisecondsSince(since), clip);
}

void SelectionPerf::sinceSelection(const std::string& label, const std::string& clip) {
    if (!enabled()) return;
    if (const auto ms = epoch().elapsed(clip)) core::log::info("[selperf] +{:.1f}ms {} \u2014 {}", *ms, label, clip);
}

} // namespace quillon::app
