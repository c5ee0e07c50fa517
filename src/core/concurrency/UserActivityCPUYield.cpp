#include "core/concurrency/UserActivityCPUYield.h"

#include <algorithm>
#include <chrono>

namespace quillon::core {

UserActivityCPUYield::Signal& UserActivityCPUYield::Signal::shared() {
    static Signal signal;
    return signal;
}

void UserActivityCPUYield::Signal::enter() {
    std::lock_guard lock(mutex_);
    busyCount_ += 1;
}

void UserActivityCPUYield::Signal::leave() {
    std::lock_guard lock(mutex_);
    busyCount_ = std::max<std::int64_t>(busyCount_ - 1, 0);
    if (busyCount_ <= 0) condition_.notify_all();
}

bool UserActivityCPUYield::Signal::isBusy() const {
    std::lock_guard lock(mutex_);
    return busyCount_ > 0;
}

UserActivityCPUYield::UserActivityCPUYield(bool enabled, std::int64_t maxParks, Signal& signal)
    : enabled_(enabled), maxParks_(std::max<std::int64_t>(maxParks, 0)), signal_(signal) {}

std::shared_ptr<UserActivityCPUYield> UserActivityCPUYield::disabled() {
    return std::make_shared<UserActivityCPUYield>(false, defaultMaxParks, Signal::shared());
}

std::int64_t UserActivityCPUYield::checks() const {
    std::lock_guard lock(lock_);
    return checks_;
}

std::int64_t UserActivityCPUYield::parks() const {
    std::lock_guard lock(lock_);
    return parks_;
}

std::int64_t UserActivityCPUYield::timeouts() const {
    std::lock_guard lock(lock_);
    return timeouts_;
}

void UserActivityCPUYield::yieldIfUserBusy() {
    {
        std::lock_guard lock(lock_);
        checks_ += 1;
        if (!enabled_ || parks_ >= maxParks_) return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxParkMillis);
    // Lock order: the signal's mutex, then this object's lock.
    std::unique_lock condition(signal_.mutex_);
    if (signal_.busyCount_ < 1) return;
    {
        std::lock_guard lock(lock_);
        if (parks_ >= maxParks_) return; // another thread used the last park meanwhile
        parks_ += 1;
    }
    if (!signal_.condition_.wait_until(condition, deadline, [&] { return signal_.busyCount_ < 1; })) {
        condition.unlock();
        std::lock_guard lock(lock_);
        timeouts_ += 1;
    }
}

} // namespace quillon::core
