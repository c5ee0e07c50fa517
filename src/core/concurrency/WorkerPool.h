#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillon::core {

// The shared pool of worker threads on which background work runs (never the main thread).
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool(); // finishes queued work, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool: one thread per core, at least two.
    static WorkerPool& shared();
    // Default width of parallel work (the number of cores, at least two).
    static std::size_t defaultWidth();

    void post(std::function<void()> job);

    template <class F> auto submit(F&& f) -> std::future<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }

    std::size_t threadCount() const { return threads_.size(); }

private:
    void run(std::stop_token stop);
    std::mutex mutex_;
    std::condition_variable_any cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::jthread> threads_;
};

} // namespace quillon::core
