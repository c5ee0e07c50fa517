#include "core/scan/DirectoryFrontier.h"

namespace quillon::core {

DirectoryFrontier::DirectoryFrontier(std::vector<Directory> initial) : queue_(std::move(initial)) {}

std::optional<DirectoryFrontier::Directory> DirectoryFrontier::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (drained_) return std::nullopt;
        if (stop.stop_requested()) {
            drainLocked();
            return std::nullopt;
        }
        if (!queue_.empty()) {
            Directory dir = std::move(queue_.back());
            queue_.pop_back();
            ++inFlight_;
            return dir;
        }
        if (inFlight_ == 0) {
            drainLocked();
            return std::nullopt;
        }
        changed_.wait(lock, stop, [&] { return drained_ || !queue_.empty() || inFlight_ == 0; });
    }
}

void DirectoryFrontier::settle(std::vector<Directory> discovered) {
    std::unique_lock lock(mutex_);
    --inFlight_;
    if (drained_) return;
    for (auto& dir : discovered)
        queue_.push_back(std::move(dir));
    if (queue_.empty() && inFlight_ == 0) {
        drainLocked();
        return;
    }
    lock.unlock();
    if (!discovered.empty()) changed_.notify_all();
}

void DirectoryFrontier::drain() {
    std::lock_guard lock(mutex_);
    drainLocked();
}

void DirectoryFrontier::drainLocked() {
    drained_ = true;
    queue_.clear();
    changed_.notify_all();
}

bool DirectoryFrontier::isDrained() const {
    std::lock_guard lock(mutex_);
    return drained_;
}

std::int64_t DirectoryFrontier::inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

} // namespace quillon::core
