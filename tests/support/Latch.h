#pragma once

#include <condition_variable>
#include <mutex>

namespace quillon::test {

// A gate a test opens to let a hung body return.
class Latch {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        signal_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool open_ = false;
};

} // namespace quillon::test
