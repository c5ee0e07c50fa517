#pragma once

#include <cstdint>
#include <optional>

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

// Whether the welcome tour starts by itself at launch.
struct WelcomeTourGate {
    static constexpr std::int64_t currentVersion = 2;
    // "Quillon.welcomeTourSeenVersion"; absent when missing or not an integer.
    static std::optional<std::int64_t> seenVersion(const core::UserDefaults& defaults);
    static bool shouldAutoStart(std::optional<std::int64_t> seenVersion, bool safeMode) {
        return (!seenVersion || *seenVersion < currentVersion) && !safeMode;
    }
};

} // namespace quillon::app
