#include "app/shell/ReelPerf.h"

#include "app/shell/PerfSwitch.h"
#include "core/common/Log.h"

namespace quillon::app {

namespace {

PerfSwitch& perfSwitch() {
    static PerfSwitch instance("Quillon.reelPerf", {});
    return instance;
}

} // namespace

bool ReelPerf::enabled() { return perfSwitch().enabled(); }
void ReelPerf::setEnabled(bool on) { perfSwitch().set(on); }
PerfInstant ReelPerf::now() { return perfSwitch().now(); }

void ReelPerf::mark(const std::string& label, std::int64_t count, PerfInstant since) {
    if (!enabled()) return;
    core::log::info("[reelperf] {} {:.1f}ms \u2014 {} clips", label, perfMillisecondsSince(since), count);
}

} // namespace quillon::app
