#include "app/shell/ProbeRoster.h"

#include "app/shell/SelectionPerf.h"
#include "core/common/Log.h"
#include "core/common/QuillonVersion.h"
#include "core/platform/UserDefaults.h"

namespace quillon::app {

std::vector<ProbeRoster::Probe> ProbeRoster::activeProbes(bool selfTestEnabled) {
    std::vector<Probe> probes{
        {"selperf-marks", "named selection stages: player load, DB recalls, waveform, filmstrip"},
        {"selperf-epoch", "click-anchored deltas \u2014 every +NNNNms line is measured from the click"},
        {"watchdog-lateness",
         "one in-flight empty main-actor probe, re-read every 250ms; logs at 500ms, acts at 3000ms"},
        {"watchdog-sample", "in-process stack sample of the main thread taken WHILE the main actor is still held, "
                            "at most once per 30s, written to $XDG_STATE_HOME/Quillon/Logs/stalls/"},
    };
    if (selfTestEnabled)
        probes.push_back({"watchdog-selftest", "one deliberate 600ms main-actor block at launch; must observe itself"});
    return probes;
}

std::vector<std::string> ProbeRoster::lines(const std::vector<Probe>& probes, const std::string& version,
                                            const std::string& sha) {
    std::vector<std::string> out;
    for (const auto& probe : probes)
        out.push_back("PROBE-ALIVE " + probe.id + " build=" + version + " sha=" + sha + " \u2014 " + probe.detail);
    return out;
}

int ProbeRoster::emitRoster() {
    if (!SelectionPerf::enabled()) return 0;
    const bool selfTest = core::UserDefaults::standard().boolOr("Quillon.watchdogSelfTest", false);
    const auto all = lines(activeProbes(selfTest), core::QuillonVersion::string(), core::QuillonVersion::gitSHA());
    for (const auto& line : all) core::log::info("{}", line);
    return static_cast<int>(all.size());
}

} // namespace quillon::app
