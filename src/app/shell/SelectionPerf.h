#pragma once

#include "app/shell/PerfStage.h"

#include <string>

namespace quillon::app {

// Opt-in timing of the preview's hydration after a selection change: "[selperf]" lines, measured from the
// latest selection of a clip. Also switches the main-thread watchdog and the probe roster. Switched by
// "Quillon.selectionPerf" or "QUILLON_SELFTEST_SELECT". Off, every call returns at once without reading the
// clock. Any thread.
class SelectionPerf {
public:
    static bool enabled();
    static void setEnabled(bool on);
    static PerfInstant now();

    static void noteSelectionChanged(const std::string& clip);
    // Needs no epoch: the time since `since`.
    static void mark(const std::string& label, const std::string& clip, PerfInstant since);
    // The time since the selection of `clip`; nothing for another clip.
    static void sinceSelection(const std::string& label, const std::string& clip);
};

} // namespace quillon::app
