#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quillon::core {

// Lets a blocking, CPU-bound loop (a decoder on its own thread) pause briefly while the user waits
// for something: each yieldIfUserBusy() blocks at most maxParkMillis, and one object parks at most
// maxParks times in its life, so background work is slowed, never starved.
class UserActivityCPUYield {
public:
    // Where busyness is read: the count of user actions in flight, with a condition that wakes every
    // parked thread when it falls to zero.
    class Signal {
    public:
        static Signal& shared(); // moved by UserActivityGate::begin()/end()
        Signal() = default;
        Signal(const Signal&) = delete;
        Signal& operator=(const Signal&) = delete;
        void enter();
        void leave(); // never below zero; wakes every parked thread when the count reaches zero
        bool isBusy() const;

    private:
        friend class UserActivityCPUYield;
        mutable std::mutex mutex_;
        std::condition_variable condition_;
        std::int64_t busyCount_ = 0;
    };

    static constexpr std::int64_t maxParkMillis = 100;
    static constexpr std::int64_t defaultMaxParks = 32;

    // A negative maxParks becomes 0. `signal` must outlive the object.
    explicit UserActivityCPUYield(bool enabled = true, std::int64_t maxParks = defaultMaxParks,
                                  Signal& signal = Signal::shared());
    UserActivityCPUYield(const UserActivityCPUYield&) = delete;
    UserActivityCPUYield& operator=(const UserActivityCPUYield&) = delete;

    // An object that never parks (it still counts checks).
    static std::shared_ptr<UserActivityCPUYield> disabled();

    std::int64_t checks() const;
    std::int64_t parks() const;
    std::int64_t timeouts() const; // parks that ended at the time limit rather than on release

    void yieldIfUserBusy();

private:
    mutable std::mutex lock_;
    const bool enabled_;
    const std::int64_t maxParks_;
    Signal& signal_;
    std::int64_t checks_ = 0;
    std::int64_t parks_ = 0;
    std::int64_t timeouts_ = 0;
};

} // namespace quillon::core
