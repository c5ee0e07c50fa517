#pragma once

#include "core/scan/ScanReadFailure.h"

#include <mutex>
#include <vector>

namespace quillon::core {

// Collects the read failures a walk reports, from any thread, in arrival order.
class ScanFailureBox {
public:
    void record(const ScanReadFailure& failure) {
        std::lock_guard lock(mutex_);
        failures_.push_back(failure);
    }
    std::vector<ScanReadFailure> snapshot() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    void removeAll() {
        std::lock_guard lock(mutex_);
        failures_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ScanReadFailure> failures_;
};

} // namespace quillon::core
