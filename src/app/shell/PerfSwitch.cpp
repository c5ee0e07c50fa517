#include "app/shell/PerfSwitch.h"

#include "core/platform/UserDefaults.h"

#include <cstdlib>

namespace quillon::app {

PerfSwitch::PerfSwitch(std::string defaultsKey, std::initializer_list<const char*> environment)
    : defaultsKey_(std::move(defaultsKey)), environment_(environment.begin(), environment.end()) {}

bool PerfSwitch::resolve(const core::UserDefaults& defaults, std::string_view defaultsKey,
                         const std::vector<std::string>& environment) {
    if (!defaultsKey.empty() && defaults.boolOr(defaultsKey, false)) return true;
    for (const auto& name : environment)
        if (std::getenv(name.c_str()) != nullptr) return true;
    return false;
}

bool PerfSwitch::resolveOnce() const {
    const int on = resolve(core::UserDefaults::standard(), defaultsKey_, environment_) ? 1 : 0;
    int expected = -1;
    // A value set meanwhile wins over the read.
    state_.compare_exchange_strong(expected, on, std::memory_order_acq_rel);
    return state_.load(std::memory_order_acquire) == 1;
}

} // namespace quillon::app
