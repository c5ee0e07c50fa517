#include "app/shell/WelcomeTourGate.h"

#include "core/platform/UserDefaults.h"

namespace quillon::app {

std::optional<std::int64_t> WelcomeTourGate::seenVersion(const core::UserDefaults& defaults) {
    return defaults.integer("Quillon.welcomeTourSeenVersion");
}

} // namespace quillon::app
