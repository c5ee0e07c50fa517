#include "core/concurrency/WorkerPool.h"

#include "core/common/Log.h"

#include <exception>

namespace quillon::core {

WorkerPool::WorkerPool(std::size_t threads) {
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { run(stop); });
}

WorkerPool::~WorkerPool() {
    for (auto& t : threads_) t.request_stop();
    cv_.notify_all();
    threads_.clear();
}

std::size_t WorkerPool::defaultWidth() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 2 : n;
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool(defaultWidth());
    return pool;
}

void WorkerPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    cv_.notify_one();
}

void WorkerPool::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, stop, [&] { return !queue_.empty(); });
            if (queue_.empty()) return; // stopping and drained
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            log::error("[workers] job threw: {}", e.what());
        } catch (...) {
            log::error("[workers] job threw");
        }
    }
}

} // namespace quillon::core
