#include "sidecar/files/SidecarFileGate.h"

#include <algorithm>

namespace quillon::sidecar {

SidecarFileGate& SidecarFileGate::shared() {
    static auto* gate = new SidecarFileGate();
    return *gate;
}

std::vector<std::string> SidecarFileGate::ordered(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

void SidecarFileGate::acquire(const std::string& path) {
    std::unique_lock lock(mutex_);
    if (held_.insert(path).second) return;
    auto waiter = std::make_shared<Waiter>();
    waiters_[path].push_back(waiter);
    granted_.wait(lock, [&] { return waiter->granted; });
}

void SidecarFileGate::acquire(const std::vector<std::string>& paths) {
    for (const auto& path : ordered(paths))
        acquire(path);
}

void SidecarFileGate::release(const std::string& path) {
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

void SidecarFileGate::release(const std::vector<std::string>& paths) {
    for (const auto& path : ordered(paths))
        release(path);
}

bool SidecarFileGate::isHeld(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return held_.count(path) > 0;
}

SidecarFileGate::Hold::Hold(SidecarFileGate& gate, std::vector<std::string> paths)
    : gate_(gate), paths_(std::move(paths)) {
    gate_.acquire(paths_);
}

SidecarFileGate::Hold::~Hold() {
    gate_.releaseSoon(paths_);
}

} // namespace quillon::sidecar
