#pragma once

#include "app/shell/PerfStage.h"

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

// The on/off switch of one timing probe: a user-defaults Boolean, then the presence of environment variables.
// Read once, on first use, from the standard user defaults and the process environment.
class PerfSwitch {
public:
    // `defaultsKey` may be empty (no key); any of `environment` being present turns the probe on.
    PerfSwitch(std::string defaultsKey, std::initializer_list<const char*> environment);

    // One flag test once resolved.
    bool enabled() const {
        const int state = state_.load(std::memory_order_acquire);
        return state < 0 ? resolveOnce() : state == 1;
    }
    // The clock's now when on; a zero instant, without reading the clock, when off.
    PerfInstant now() const { return enabled() ? std::chrono::steady_clock::now() : PerfInstant{}; }
    // Replaces the resolved value (launch options and tests).
    void set(bool on) { state_.store(on ? 1 : 0, std::memory_order_release); }

    // The key when it reads true; otherwise whether any of the names is set, whatever its value.
    static bool resolve(const core::UserDefaults& defaults, std::string_view defaultsKey,
                        const std::vector<std::string>& environment);

private:
    bool resolveOnce() const;

    std::string defaultsKey_;
    std::vector<std::string> environment_;
    mutable std::atomic<int> state_{-1}; // -1 unresolved, 0 off, 1 on
};

} // namespace quillon::app
