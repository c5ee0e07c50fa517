#pragma once

#include "core/concurrency/AsyncSemaphore.h"
#include "core/concurrency/Deadline.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace quillon::core {

// How a bounded directory read ended.
template <class R> struct DirectoryReadOutcome {
    enum class Kind {
        completed, // the work ran and returned within the budget
        timedOut,  // the budget ran out, waiting for a turn or while the work ran
        cancelled, // the caller was stopped before it got a turn
    };
    Kind kind = Kind::timedOut;
    std::optional<R> value; // set when completed

    static DirectoryReadOutcome completed(R v) { return {Kind::completed, std::move(v)}; }
    static DirectoryReadOutcome timedOut() { return {Kind::timedOut, std::nullopt}; }
    static DirectoryReadOutcome cancelled() { return {Kind::cancelled, std::nullopt}; }
    bool isCompleted() const { return kind == Kind::completed; }
};

// A limiter for the short directory probes of the interface: at most `limit` run at once, and each has
// a time budget that covers its wait for a turn. Work that outlives its budget is not interrupted: it
// finishes in the background, its result dropped, its permit already returned. Copies share permits.
class BoundedDirectoryRead {
public:
    static constexpr std::int64_t defaultConcurrencyLimit = 4;

    // A limit below 1 becomes 1.
    explicit BoundedDirectoryRead(std::int64_t limit)
        : permits_(std::make_shared<AsyncSemaphore>(limit < 1 ? 1 : limit)) {}

    // The application-wide limiter (4 at once).
    static BoundedDirectoryRead& shared();

    template <class F>
    auto run(double timeoutSeconds, F work, std::stop_token stop = {}) const
        -> DirectoryReadOutcome<std::invoke_result_t<F&>> {
        using Outcome = DirectoryReadOutcome<std::invoke_result_t<F&>>;
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        // A budget that is not a positive finite number leaves no time; a huge one is clamped.
        const double budget = (std::isfinite(timeoutSeconds) && timeoutSeconds > 0) ? timeoutSeconds : 0.0;
        const auto deadline =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        budget < kMaxBudgetSeconds ? budget : kMaxBudgetSeconds));
        if (!permits_->acquireUntil(deadline, stop))
            return stop.stop_requested() ? Outcome::cancelled() : Outcome::timedOut();
        std::optional<std::invoke_result_t<F&>> result;
        const auto left = std::chrono::duration<double>(deadline - Clock::now()).count();
        try {
            if (left > 0) result = Deadline::bounded(left, std::move(work));
        } catch (...) {
            permits_->release();
            throw;
        }
        permits_->release();
        if (!result) return Outcome::timedOut();
        return Outcome::completed(std::move(*result));
    }

    AsyncSemaphore& permits() const { return *permits_; }

private:
    static constexpr double kMaxBudgetSeconds = 1.0e9;
    std::shared_ptr<AsyncSemaphore> permits_;
};

} // namespace quillon::core
