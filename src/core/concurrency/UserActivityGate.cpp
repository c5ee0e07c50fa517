#include "core/concurrency/UserActivityGate.h"

#include "core/concurrency/UserActivityCPUYield.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillon::core {
namespace {

thread_local bool userActionHere = false;

bool loggingRequested() {
    const char* value = std::getenv("QUILLON_LOG_USER_PRIORITY");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

UserActivityGate& UserActivityGate::shared() {
    static UserActivityGate gate;
    return gate;
}

UserActivityGate::UserActivityGate() : logging_(loggingRequested()) {}

void UserActivityGate::begin() {
    {
        std::lock_guard lock(mutex_);
        inFlight_ += 1;
        stats_.busyPeak = std::max(stats_.busyPeak, inFlight_);
    }
    UserActivityCPUYield::Signal::shared().enter();
}

void UserActivityGate::end() {
    {
        std::lock_guard lock(mutex_);
        inFlight_ = std::max<std::int64_t>(inFlight_ - 1, 0);
        if (inFlight_ <= 0) releaseAllLocked();
    }
    UserActivityCPUYield::Signal::shared().leave();
}

bool UserActivityGate::isBusy() const {
    std::lock_guard lock(mutex_);
    return inFlight_ > 0;
}

UserActivityGate::Stats UserActivityGate::snapshot() const {
    std::lock_guard lock(mutex_);
    Stats copy = stats_;
    copy.inFlight = inFlight_;
    return copy;
}

void UserActivityGate::resetStats() {
    std::lock_guard lock(mutex_);
    stats_ = Stats{};
}

void UserActivityGate::releaseAllLocked() {
    if (waiters_.empty()) return;
    for (auto& [id, waiter] : waiters_)
        waiter->released = true;
    waiters_.clear();
    released_.notify_all();
}

void UserActivityGate::yieldToUserActivity() {
    std::unique_lock lock(mutex_);
    stats_.checks += 1;
    if (userActionHere) return; // user work never yields to itself
    if (inFlight_ <= 0) return;
    stats_.parks += 1;
    const std::int64_t id = nextWaiterID_++;
    Waiter waiter;
    waiters_.emplace(id, &waiter);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdogMillis);
    if (logging_) {
        std::string line = fmt::format(
            "[user-priority] background parked (waiter {}, {} user action(s) in flight)\n", id, inFlight_);
        lock.unlock(); // a release meanwhile is seen through waiter.released
        std::fwrite(line.data(), 1, line.size(), stderr);
        lock.lock();
    }
    if (!released_.wait_until(lock, until, [&] { return waiter.released; })) {
        // The watchdog: let this caller go unless a release got there first.
        if (waiters_.erase(id) > 0) stats_.watchdogReleases += 1;
    }
}

bool UserActivityGate::isUserActionThread() {
    return userActionHere;
}

UserActivityGate::UserAction::UserAction() : previous_(userActionHere) {
    shared().begin();
    userActionHere = true;
}

UserActivityGate::UserAction::~UserAction() {
    userActionHere = previous_;
    shared().end();
}

} // namespace quillon::core
