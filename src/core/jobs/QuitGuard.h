#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::core {

// Whether running work makes a quit need confirmation, and the alert's text. Pure.
struct QuitGuard {
    // The running work at the moment of the quit request.
    struct Activity {
        std::int64_t aiJobCount = 0;
        bool offloadActive = false;
        std::int64_t backgroundTaskCount = 0;
        bool operator==(const Activity&) const = default;
    };

    struct Decision {
        bool isBusy = false;
        std::int64_t taskCount = 0;          // 0 when not busy
        std::optional<std::string> message;  // absent when not busy
        bool operator==(const Decision&) const = default;
    };

    static constexpr const char* kAlertTitle = "Quillon is still working";
    static constexpr const char* kQuitAnyway = "Quit Anyway";
    static constexpr const char* kCancel = "Cancel";

    // Negative counts count as none.
    static Decision decide(const Activity& activity);
};

} // namespace quillon::core
