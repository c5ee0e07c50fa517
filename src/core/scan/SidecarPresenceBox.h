#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

namespace quillon::core {

// Collects the sidecar paths a streaming walk reports, from any thread.
class SidecarPresenceBox {
public:
    void record(const std::string& path) {
        std::lock_guard lock(mutex_);
        paths_.insert(path);
    }
    std::unordered_set<std::string> snapshot() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::string> paths_;
};

} // namespace quillon::core
