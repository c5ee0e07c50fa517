#include "core/concurrency/AsyncSemaphore.h"
#include "core/concurrency/BlockingWorkPool.h"
#include "core/common/BoundedLRU.h"
#include "core/concurrency/Deadline.h"
#include "core/concurrency/MainThread.h"
#include "core/concurrency/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quillon::core;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Waits until `predicate` holds, at most two seconds.
template <class P> bool eventually(P predicate) {
    const auto until = Clock::now() + 2s;
    while (!predicate()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(AsyncSemaphore, CountsFromZeroAndGrowsPastTheInitialCount) {
    AsyncSemaphore negative(-3);
    EXPECT_EQ(negative.availablePermits(), 0);
    std::atomic<bool> got{false};
    std::jthread waiter([&] { got = negative.acquire(); });
    ASSERT_TRUE(eventually([&] { return negative.waitingCount() == 1; }));
    EXPECT_FALSE(got);
    negative.release();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(negative.waitingCount(), 0) << "a holder is not a waiter";

    AsyncSemaphore one(1);
    one.release();
    EXPECT_TRUE(one.acquire());
    EXPECT_TRUE(one.acquire());
    EXPECT_EQ(one.availablePermits(), 0);
}

TEST(AsyncSemaphore, StoppedCallerGetsFalseEvenWithFreePermits) {
    AsyncSemaphore s(2);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(s.acquire(stopped.get_token()));
    EXPECT_EQ(s.availablePermits(), 2);
}

TEST(AsyncSemaphore, ServesWaitersInArrivalOrderAndSkipsCancelledOnes) {
    AsyncSemaphore s(0);
    std::mutex m;
    std::vector<std::string> order;
    std::stop_source cancelB;
    std::atomic<int> bResult{-1};
    std::jthread a([&] {
        if (s.acquire()) {
            std::lock_guard l(m);
            order.push_back("A");
        }
    });
    ASSERT_TRUE(eventually([&] { return s.waitingCount() == 1; }));
    std::jthread b([&] { bResult = s.acquire(cancelB.get_token()) ? 1 : 0; });
    ASSERT_TRUE(eventually([&] { return s.waitingCount() == 2; }));
    std::jthread c([&] {
        if (s.acquire()) {
            std::lock_guard l(m);
            order.push_back("C");
        }
    });
    ASSERT_TRUE(eventually([&] { return s.waitingCount() == 3; }));
    cancelB.request_stop();
    b.join();
    EXPECT_EQ(bResult, 0);
    EXPECT_EQ(s.waitingCount(), 2);
    s.release();
    a.join();
    s.release();
    c.join();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(s.availablePermits(), 0);
}

TEST(AsyncSemaphore, ACancelAfterTheReleaseStillHoldsThePermit) {
    AsyncSemaphore s(0);
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::jthread t([&] { result = s.acquire(stop.get_token()) ? 1 : 0; });
    ASSERT_TRUE(eventually([&] { return s.waitingCount() == 1; }));
    s.release();
    t.join();
    stop.request_stop();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(s.availablePermits(), 0);
}

TEST(BlockingWorkPool, WidthIsAtLeastOneAndPermitsAreShared) {
    EXPECT_EQ(BlockingWorkPool("w", 0).width(), 1);
    EXPECT_EQ(BlockingWorkPool("w", -5).width(), 1);
    EXPECT_EQ(BlockingWorkPool::bookmarkResolve().name(), "bookmark-resolve");
    EXPECT_EQ(BlockingWorkPool::bookmarkResolve().width(), 4);
    EXPECT_EQ(BlockingWorkPool::posterVerify().width(), 6);

    BlockingWorkPool pool("p", 1);
    BlockingWorkPool copy = pool;
    std::stop_source stop;
    stop.request_stop();
    bool ran = false;
    EXPECT_FALSE(pool.withPermit([&] { ran = true; return 1; }, stop.get_token()));
    EXPECT_FALSE(ran);
    // A copy's holder blocks the original's caller.
    std::promise<void> inside, leave;
    std::jthread holder([&] { copy.withPermit([&] { inside.set_value(); leave.get_future().wait(); return 0; }); });
    inside.get_future().wait();
    std::stop_source giveUp;
    std::jthread blocked([&] { EXPECT_FALSE(pool.withPermit([] { return 2; }, giveUp.get_token())); });
    ASSERT_TRUE(eventually([&] { return pool.permits().waitingCount() == 1; }));
    giveUp.request_stop();
    blocked.join();
    leave.set_value();
    holder.join();
    EXPECT_EQ(pool.withPermit([] { return 7; }), 7);
}

TEST(BlockingWorkPool, MapBoundsInFlightAndKeepsOrder) {
    BlockingWorkPool pool("map", 4);
    std::vector<int> items(10);
    for (int i = 0; i < 10; ++i) items[i] = i;
    std::atomic<int> inFlight{0}, peak{0};
    const auto out = pool.map(items, [&](const int& i) {
        const int now = ++inFlight;
        int p = peak.load();
        while (now > p && !peak.compare_exchange_weak(p, now)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (10 - i))); // later items finish first
        --inFlight;
        return i * i;
    });
    EXPECT_LE(peak.load(), 4);
    EXPECT_GE(peak.load(), 2);
    ASSERT_EQ(out.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i * i);
    EXPECT_TRUE(pool.map(std::vector<int>{}, [](const int& i) { return i; }).empty());
}

TEST(Deadline, UnusableLimitsReturnAtOnceWithoutRunning) {
    std::atomic<int> runs{0};
    for (double limit : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(Deadline::bounded(limit, [&] { return ++runs; })) << limit;
    EXPECT_EQ(runs, 0);
}

TEST(Deadline, FastWorkReturnsItsValueAndSlowWorkIsAbandoned) {
    EXPECT_EQ(Deadline::bounded(2.0, [] { return 41 + 1; }), 42);

    std::atomic<bool> finished{false};
    const auto start = Clock::now();
    auto slow = Deadline::bounded(0.2, [&] {
        std::this_thread::sleep_for(600ms);
        finished = true;
        return 1;
    });
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(slow);
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 550ms);
    EXPECT_FALSE(finished) << "the caller returned before the work";
    EXPECT_GE(detail::abandonedThreadCount(), 1u);
    ASSERT_TRUE(eventually([&] { return finished.load(); })) << "abandoned work still runs to its end";
    EXPECT_TRUE(eventually([] { return detail::abandonedThreadCount() == 0; }));
}

TEST(Deadline, SlowCallsRunInParallel) {
    const auto start = Clock::now();
    std::vector<std::future<std::optional<int>>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async, [i] {
            return Deadline::bounded(5.0, [i] { std::this_thread::sleep_for(300ms); return i; });
        }));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(calls[i].get(), i);
    EXPECT_LT(Clock::now() - start, 1000ms);
}

TEST(DeadlineRace, TimesOutStopsTheWorkAndHonoursTheCaller) {
    EXPECT_EQ(DeadlineRace::run(0.0, -1, [](std::stop_token) { return 5; }), -1);
    EXPECT_EQ(DeadlineRace::run(1.0, -1, [](std::stop_token) { return 5; }), 5);

    std::atomic<bool> workSawStop{false};
    const auto start = Clock::now();
    const int timedOut = DeadlineRace::run(0.2, -1, [&](std::stop_token st) {
        while (!st.stop_requested()) std::this_thread::sleep_for(1ms);
        workSawStop = true;
        return 5;
    });
    EXPECT_EQ(timedOut, -1);
    EXPECT_LT(Clock::now() - start, 500ms);
    EXPECT_TRUE(eventually([&] { return workSawStop.load(); }));

    std::stop_source caller;
    std::jthread canceller([&] { std::this_thread::sleep_for(100ms); caller.request_stop(); });
    const auto cancelStart = Clock::now();
    const int cancelled = DeadlineRace::run(
        30.0, -2, [](std::stop_token st) { while (!st.stop_requested()) std::this_thread::sleep_for(1ms); return 5; },
        caller.get_token());
    EXPECT_EQ(cancelled, -2);
    EXPECT_LT(Clock::now() - cancelStart, 1000ms);
    EXPECT_EQ(DeadlineRace::run(std::numeric_limits<double>::infinity(), -1, [](std::stop_token) { return 3; }), 3);
}

TEST(RaceOnce, ExactlyOneClaimWins) {
    for (int round = 0; round < 50; ++round) {
        RaceOnce once;
        std::atomic<int> wins{0};
        {
            std::vector<std::jthread> racers;
            for (int i = 0; i < 4; ++i) racers.emplace_back([&] { if (once.claim()) ++wins; });
        }
        EXPECT_EQ(wins, 1);
        EXPECT_FALSE(once.claim());
    }
}

TEST(CancellableDetached, CallerStopReachesTheWorkWhichDecidesTheValue) {
    std::stop_source caller;
    std::jthread canceller([&] { std::this_thread::sleep_for(50ms); caller.request_stop(); });
    const std::string result = CancellableDetached::run(
        [](std::stop_token st) {
            while (!st.stop_requested()) std::this_thread::sleep_for(1ms);
            return std::string("stopped cleanly");
        },
        caller.get_token());
    EXPECT_EQ(result, "stopped cleanly");
}

TEST(BoundedLRU, EvictsTheLeastRecentlyUsed) {
    BoundedLRU<std::string, int> tiny(0);
    EXPECT_EQ(tiny.capacity(), 1);
    tiny.set(1, "a");
    tiny.set(2, "b");
    EXPECT_FALSE(tiny.value("a"));
    EXPECT_EQ(tiny.value("b"), 2);

    BoundedLRU<std::string, int> lru(2);
    lru.set(1, "A");
    lru.set(2, "B");
    EXPECT_EQ(lru.value("A"), 1);
    EXPECT_FALSE(lru.value("missing")) << "a miss changes nothing";
    lru.set(3, "C");
    EXPECT_FALSE(lru.value("B"));
    EXPECT_EQ(lru.value("A"), 1);

    BoundedLRU<std::string, int> replace(2);
    replace.set(1, "A");
    replace.set(2, "B");
    replace.set(10, "A");
    EXPECT_EQ(replace.count(), 2);
    replace.set(3, "C");
    EXPECT_FALSE(replace.value("B"));
    EXPECT_EQ(replace.value("A"), 10);
    replace.removeAll();
    EXPECT_EQ(replace.count(), 0);
    replace.set(1, "x");
    replace.set(2, "y");
    EXPECT_EQ(replace.count(), 2);
}

TEST(WorkerPool, RunsSubmittedWorkAndSurvivesAThrowingJob) {
    WorkerPool pool(3);
    pool.post([] { throw std::runtime_error("boom"); });
    std::vector<std::future<int>> results;
    for (int i = 0; i < 20; ++i) results.push_back(pool.submit([i] { return i * 2; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i].get(), i * 2);
}

TEST(MainThread, PostIfCurrentDropsStaleResults) {
    std::vector<std::function<void()>> queued;
    setMainThreadPoster([&](std::function<void()> f) { queued.push_back(std::move(f)); });
    Generation generation;
    const auto first = generation.current();
    std::vector<int> applied;
    postIfCurrent(generation, first, [&] { applied.push_back(1); });
    const auto second = generation.advance();
    postIfCurrent(generation, second, [&] { applied.push_back(2); });
    setMainThreadPoster(nullptr);
    EXPECT_TRUE(applied.empty()) << "nothing runs before the main thread drains its queue";
    for (auto& f : queued) f();
    EXPECT_EQ(applied, std::vector<int>{2});
}

} // namespace
