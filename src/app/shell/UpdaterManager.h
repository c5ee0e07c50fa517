#pragma once

#include <string>

namespace quillon::app {

// In-application updates. Builds here are installed and updated through the system's packages, so the
// updater never starts and says so.
class UpdaterManager {
public:
    bool isAvailable() const { return false; }
    std::string unavailableReason() const {
        return "Updates come from the system's package manager; this build has no in-application updater.";
    }
};

} // namespace quillon::app
