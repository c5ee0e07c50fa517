#pragma once

#include <functional>
#include <mutex>

namespace quillon::index {

// How long a seeding copy may still put its file in place: until close(). close() waits for a
// placement in progress, so after it returns nothing is put in place any more.
class SeedWindow {
public:
    // Runs `place` and returns true while the window is open; false, without running it, once closed.
    bool placeWhileOpen(const std::function<void()>& place) {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        place();
        return true;
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }

private:
    std::mutex mutex_;
    bool closed_ = false;
};

} // namespace quillon::index
