#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace quillon::core {

// A one-shot flag: claim() is true for its first caller only, whichever threads race.
class RaceOnce {
public:
    bool claim() {
        std::lock_guard lock(mutex_);
        return !std::exchange(used_, true);
    }

private:
    std::mutex mutex_;
    bool used_ = false;
};

namespace detail {

// Work that outlived its deadline keeps its thread until it returns on its own. Those threads are
// counted; past the cap new bounded work is refused rather than piling up threads on a dead drive.
inline constexpr std::size_t kMaxAbandonedThreads = 64;
bool reserveBlockingThread();            // false when the cap of abandoned threads is reached
void noteAbandoned(const char* where);   // the caller stopped waiting for a running thread
void noteAbandonedFinished();            // an abandoned thread returned
std::size_t abandonedThreadCount();

// A limit in seconds as a duration; empty when it is not a positive finite number. Limits beyond
// the representable range are clamped.
std::optional<std::chrono::nanoseconds> toLimit(double seconds);

template <class R> struct Outcome {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    std::optional<R> value;
    std::exception_ptr error;
};

template <class R, class F> void runInto(const std::shared_ptr<Outcome<R>>& outcome, F& op) {
    std::optional<R> value;
    std::exception_ptr error;
    try {
        value.emplace(op());
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(outcome->mutex);
    outcome->value = std::move(value);
    outcome->error = error;
    outcome->done = true;
    if (outcome->abandoned) noteAbandonedFinished();
    outcome->cv.notify_all();
}

} // namespace detail

// Blocking work under a time limit.
struct Deadline {
    // Runs `op` on a thread of its own and waits at most `seconds` for it. Empty when the limit is not
    // a positive finite number (op not run), when it ran out first (op keeps running, its value is
    // dropped), or when too many earlier operations are still stuck past their limits. An exception
    // thrown by `op` in time reaches the caller.
    template <class F> static auto bounded(double seconds, F op) -> std::optional<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto limit = detail::toLimit(seconds);
        if (!limit) return std::nullopt;
        if (!detail::reserveBlockingThread()) return std::nullopt;
        auto outcome = std::make_shared<detail::Outcome<R>>();
        std::thread([outcome, op = std::move(op)]() mutable { detail::runInto(outcome, op); }).detach();
        std::unique_lock lock(outcome->mutex);
        if (!outcome->cv.wait_for(lock, *limit, [&] { return outcome->done; })) {
            outcome->abandoned = true;
            detail::noteAbandoned("Deadline.bounded");
            return std::nullopt;
        }
        if (outcome->error) std::rethrow_exception(outcome->error);
        return std::move(outcome->value);
    }
};

// Work that can be asked to stop, raced against a time limit and the caller's own stop token.
struct DeadlineRace {
    // `work` receives a stop token that is triggered when the race is lost. Returns its value, or
    // `timeoutValue` when `seconds` is not positive (work not run), the limit passes, or `callerStop`
    // is triggered first. An infinite limit waits for the work or the caller.
    template <class R, class F>
    static R run(double seconds, R timeoutValue, F work, std::stop_token callerStop = {}) {
        if (!(seconds > 0)) return timeoutValue;
        if (callerStop.stop_requested()) return timeoutValue;
        std::optional<std::chrono::nanoseconds> limit;
        if (!std::isinf(seconds)) limit = detail::toLimit(seconds);
        if (!detail::reserveBlockingThread()) return timeoutValue;
        auto outcome = std::make_shared<detail::Outcome<R>>();
        auto source = std::make_shared<std::stop_source>();
        std::thread([outcome, source, work = std::move(work)]() mutable {
            auto token = source->get_token();
            auto bound = [&] { return work(token); };
            detail::runInto(outcome, bound);
        }).detach();
        std::stop_callback wake(callerStop, [outcome] {
            std::lock_guard inner(outcome->mutex);
            outcome->cv.notify_all();
        });
        std::unique_lock lock(outcome->mutex);
        auto finished = [&] { return outcome->done || callerStop.stop_requested(); };
        if (limit) outcome->cv.wait_for(lock, *limit, finished);
        else outcome->cv.wait(lock, finished);
        if (outcome->done) {
            if (outcome->error) std::rethrow_exception(outcome->error);
            return std::move(*outcome->value);
        }
        outcome->abandoned = true;
        detail::noteAbandoned("DeadlineRace.run");
        source->request_stop();
        return timeoutValue;
    }
};

// Runs work on a thread of its own whose stop token follows the caller's, and waits for its value.
struct CancellableDetached {
    template <class F>
    static auto run(F work, std::stop_token callerStop = {}) -> std::invoke_result_t<F&, std::stop_token> {
        using R = std::invoke_result_t<F&, std::stop_token>;
        std::optional<R> value;
        std::exception_ptr error;
        {
            std::jthread worker([&](std::stop_token token) {
                try {
                    value.emplace(work(token));
                } catch (...) {
                    error = std::current_exception();
                }
            });
            std::stop_callback forward(callerStop, [&worker] { worker.request_stop(); });
            worker.join();
        }
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

} // namespace quillon::core
