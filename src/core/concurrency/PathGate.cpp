#include "core/concurrency/PathGate.h"

#include <algorithm>

namespace quillon::core {

std::vector<std::string> PathGate::ordered(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void PathGate::acquire(const std::string& path) {
    std::unique_lock lock(mutex_);
    if (held_.insert(path).second) return;
    auto waiter = std::make_shared<Waiter>();
    waiters_[path].push_back(waiter);
    granted_.wait(lock, [&] { return waiter->granted; });
}

void PathGate::acquire(const std::vector<std::string>& paths) {
    for (const auto& path : ordered(paths))
        acquire(path);
}

void PathGate::release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        const auto it = waiters_.find(path);
        if (it == waiters_.end()) {
            held_.erase(path);
            return;
        }
        it->second.front()->granted = true;
        it->second.pop_front();
        if (it->second.empty()) waiters_.erase(it);
    }
    granted_.notify_all();
}

void PathGate::release(const std::vector<std::string>& paths) {
    for (const auto& path : ordered(paths))
        release(path);
}

bool PathGate::isHeld(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return held_.count(path) > 0;
}

PathGate::Hold::Hold(PathGate& gate, std::vector<std::string> paths) : gate_(gate), paths_(std::move(paths)) {
    gate_.acquire(paths_);
}

PathGate::Hold::~Hold() {
    gate_.releaseSoon(paths_);
}

} // namespace quillon::core
