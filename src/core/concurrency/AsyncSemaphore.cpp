#include "core/concurrency/AsyncSemaphore.h"

#include <algorithm>

namespace quillon::core {

AsyncSemaphore::AsyncSemaphore(std::int64_t permits) : available_(std::max<std::int64_t>(permits, 0)) {}

bool AsyncSemaphore::acquire(std::stop_token stop) {
    return acquireImpl(std::move(stop), nullptr);
}

bool AsyncSemaphore::acquireUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) {
    return acquireImpl(std::move(stop), &deadline);
}

bool AsyncSemaphore::acquireImpl(std::stop_token stop,
                                 const std::chrono::steady_clock::time_point* deadline) {
    if (stop.stop_requested()) return false;
    Waiter waiter;
    std::list<Waiter*>::iterator position;
    {
        std::lock_guard lock(mutex_);
        if (available_ > 0) {
            --available_;
            return true;
        }
        position = waiters_.insert(waiters_.end(), &waiter);
    }
    bool granted = false;
    {
        // Cancelling a waiter: whoever reaches the semaphore first decides, the release or the stop.
        // The callback is made and destroyed without the lock held, since it takes the lock itself.
        std::stop_callback onStop(stop, [&] {
            std::lock_guard inner(mutex_);
            if (waiter.resumed) return;
            waiters_.erase(position);
            waiter.resumed = true;
            waiter.granted = false;
            waiter.cv.notify_one();
        });
        std::unique_lock lock(mutex_);
        if (deadline) {
            if (!waiter.cv.wait_until(lock, *deadline, [&] { return waiter.resumed; })) {
                // Timed out while still queued: leave the queue holding nothing.
                waiters_.erase(position);
                waiter.resumed = true;
                waiter.granted = false;
            }
        } else {
            waiter.cv.wait(lock, [&] { return waiter.resumed; });
        }
        granted = waiter.granted;
    }
    return granted;
}

void AsyncSemaphore::release() {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
        ++available_;
        return;
    }
    Waiter* head = waiters_.front();
    waiters_.pop_front();
    head->resumed = true;
    head->granted = true;
    head->cv.notify_one();
}

std::int64_t AsyncSemaphore::waitingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(waiters_.size());
}

std::int64_t AsyncSemaphore::availablePermits() const {
    std::lock_guard lock(mutex_);
    return available_;
}

} // namespace quillon::core
