#include "app/shell/JournalPump.h"

#include "core/concurrency/WorkerPool.h"

namespace quillon::app {

JournalPump::JournalPump(std::filesystem::path file, int lineCap) : journal_(std::move(file), lineCap) {}

JournalPump::~JournalPump() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !draining_; });
}

void JournalPump::push(std::string line) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(line));
        if (draining_) return; // the running drain takes it
        draining_ = true;
    }
    core::WorkerPool::shared().post([this] { drain(); });
}

void JournalPump::drain() {
    for (;;) {
        std::deque<std::string> batch;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                draining_ = false;
                idle_.notify_all();
                return;
            }
            batch.swap(pending_);
        }
        for (const auto& line : batch) journal_.append(line);
    }
}

} // namespace quillon::app
