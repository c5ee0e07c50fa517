#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>

namespace quillon::core {

// A counting semaphore whose waiters are served strictly first-in, first-out, and whose wait gives up
// when the waiter's stop token is triggered. A release with nobody waiting always adds a permit, even
// beyond the initial count; while permits are free nobody waits, so no newcomer barges ahead of a waiter.
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(std::int64_t permits);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Blocks until a permit is held (true; release() exactly once later) or the stop token is
    // triggered first (false; nothing held). A token already triggered gives false at once.
    bool acquire(std::stop_token stop = {});
    // As acquire(), but gives up (false, nothing held) once `deadline` passes.
    bool acquireUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop = {});
    void release();
    std::int64_t waitingCount() const;
    std::int64_t availablePermits() const;

private:
    bool acquireImpl(std::stop_token stop, const std::chrono::steady_clock::time_point* deadline);
    struct Waiter {
        std::condition_variable cv;
        bool resumed = false;
        bool granted = false;
    };
    mutable std::mutex mutex_;
    std::int64_t available_;
    std::list<Waiter*> waiters_;
};

// Holds one permit for a scope.
class SemaphorePermit {
public:
    SemaphorePermit(AsyncSemaphore& semaphore, std::stop_token stop = {})
        : semaphore_(&semaphore), held_(semaphore.acquire(std::move(stop))) {}
    ~SemaphorePermit() {
        if (held_) semaphore_->release();
    }
    SemaphorePermit(const SemaphorePermit&) = delete;
    SemaphorePermit& operator=(const SemaphorePermit&) = delete;
    explicit operator bool() const { return held_; }

private:
    AsyncSemaphore* semaphore_;
    bool held_;
};

} // namespace quillon::core
