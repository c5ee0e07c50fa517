#include "core/concurrency/UserActivityGate.h"
#include "core/concurrency/UserActivity.h"
#include "core/concurrency/UserActivityCPUYield.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quillon::core;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class P> bool eventually(P predicate) {
    const auto until = Clock::now() + 5s;
    while (!predicate()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Parks on `gate` from a thread of its own; returns the seconds it stayed parked.
std::future<double> parkInBackground(UserActivityGate& gate) {
    return std::async(std::launch::async, [&gate] {
        auto start = Clock::now();
        gate.yieldToUserActivity();
        return secondsSince(start);
    });
}

// ---------------------------------------------------------------------------------------------
// The gate

TEST(UserActivityGate, ReturnsAtOnceWhenNothingRunsOrOnUserInitiatedWork) {
    UserActivityGate gate;
    auto start = Clock::now();
    gate.yieldToUserActivity();
    EXPECT_LT(secondsSince(start), 0.1);
    EXPECT_EQ(gate.snapshot(), (UserActivityGate::Stats{1, 0, 0, 0, 0}));

    // User work never yields to itself, even though it makes the shared gate busy.
    auto& shared = UserActivityGate::shared();
    const auto before = shared.snapshot();
    UserActivity::userInitiated([&] {
        EXPECT_TRUE(UserActivity::isUserInitiated());
        EXPECT_TRUE(shared.isBusy());
        auto t = Clock::now();
        shared.yieldToUserActivity();
        EXPECT_LT(secondsSince(t), 0.1);
    });
    const auto after = shared.snapshot();
    EXPECT_EQ(after.checks, before.checks + 1);
    EXPECT_EQ(after.parks, before.parks);
    EXPECT_FALSE(shared.isBusy());
    EXPECT_FALSE(UserActivity::isUserInitiated());
}

TEST(UserActivityGate, WatchdogLetsAParkedCallerGoDuringALongAction) {
    UserActivityGate gate;
    gate.begin();
    auto parked = parkInBackground(gate);
    double seconds = parked.get();
    EXPECT_GE(seconds, 0.24);
    EXPECT_LT(seconds, 1.5);
    auto stats = gate.snapshot();
    EXPECT_EQ(stats.parks, 1);
    EXPECT_EQ(stats.watchdogReleases, 1);
    EXPECT_TRUE(gate.isBusy());
    gate.end();
}

TEST(UserActivityGate, EndOfTheLastActionReleasesEveryParkedCaller) {
    UserActivityGate gate;
    gate.begin();
    gate.begin();
    std::vector<std::future<double>> parked;
    for (int i = 0; i < 3; ++i)
        parked.push_back(parkInBackground(gate));
    ASSERT_TRUE(eventually([&] { return gate.snapshot().parks == 3; }));

    gate.end(); // one action still runs: nobody goes
    EXPECT_EQ(parked[0].wait_for(60ms), std::future_status::timeout);
    gate.end();
    for (auto& p : parked) {
        ASSERT_EQ(p.wait_for(1s), std::future_status::ready);
        EXPECT_LT(p.get(), 0.245) << "released before its watchdog";
    }
    auto stats = gate.snapshot();
    EXPECT_EQ(stats.watchdogReleases, 0);
    EXPECT_EQ(stats.busyPeak, 2);
    EXPECT_EQ(stats.inFlight, 0);
}

TEST(UserActivityGate, SnapshotShowsTheLiveCountAndResetKeepsIt) {
    UserActivityGate gate;
    gate.end(); // unmatched: stays at zero
    EXPECT_FALSE(gate.isBusy());
    gate.begin();
    EXPECT_EQ(gate.snapshot(), (UserActivityGate::Stats{0, 0, 0, 1, 1}));
    gate.yieldToUserActivity(); // parks until the watchdog
    gate.resetStats();
    EXPECT_TRUE(gate.isBusy());
    EXPECT_EQ(gate.snapshot(), (UserActivityGate::Stats{0, 0, 0, 0, 1}));
    gate.end();
    gate.end();
    EXPECT_EQ(gate.snapshot().inFlight, 0);
}

TEST(UserActivityGate, LogsParksOnlyWhenTheVariableIsExactlyOne) {
    struct Case {
        std::optional<std::string> value;
        bool logs;
    };
    const Case cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnv env("QUILLON_LOG_USER_PRIORITY", c.value);
        UserActivityGate gate;
        gate.begin();
        gate.begin();
        testing::internal::CaptureStderr();
        auto parked = parkInBackground(gate);
        ASSERT_TRUE(eventually([&] { return gate.snapshot().parks == 1; }));
        gate.end();
        gate.end();
        parked.get();
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(written,
                  c.logs ? "[user-priority] background parked (waiter 0, 2 user action(s) in flight)\n" : "");
    }
}

TEST(UserActivity, CountsOutAndClearsTheFlagWhenTheOperationThrows) {
    auto& shared = UserActivityGate::shared();
    EXPECT_THROW(UserActivity::userInitiated([]() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_FALSE(shared.isBusy());
    EXPECT_FALSE(UserActivity::isUserInitiated());
    EXPECT_FALSE(UserActivityCPUYield::Signal::shared().isBusy());

    int value = UserActivity::userInitiated([] {
        EXPECT_TRUE(UserActivityCPUYield::Signal::shared().isBusy());
        // Nested: the inner end does not clear the outer flag.
        UserActivity::userInitiated([] {});
        EXPECT_TRUE(UserActivity::isUserInitiated());
        return 7;
    });
    EXPECT_EQ(value, 7);
    // The flag belongs to the thread that ran the operation.
    UserActivity::userInitiated([] {
        bool elsewhere = std::async(std::launch::async, [] { return UserActivity::isUserInitiated(); }).get();
        EXPECT_FALSE(elsewhere);
    });
}

// ---------------------------------------------------------------------------------------------
// Blocking yield for CPU-bound loops

TEST(UserActivityCPUYield, ParksAtMostTheTimeLimitAndTheParkLimit) {
    UserActivityCPUYield::Signal signal;
    signal.enter();
    UserActivityCPUYield yield(true, 3, signal);
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        yield.yieldIfUserBusy();
        double seconds = secondsSince(start);
        EXPECT_GE(seconds, 0.095);
        EXPECT_LT(seconds, 1.0);
    }
    auto start = Clock::now();
    yield.yieldIfUserBusy(); // parks used up
    EXPECT_LT(secondsSince(start), 0.05);
    EXPECT_EQ(yield.checks(), 4);
    EXPECT_EQ(yield.parks(), 3);
    EXPECT_EQ(yield.timeouts(), 3);
    signal.leave();
}

TEST(UserActivityCPUYield, ObjectsThatNeverPark) {
    UserActivityCPUYield::Signal signal;
    signal.enter();
    UserActivityCPUYield negative(true, -5, signal);
    auto disabled = UserActivityCPUYield::disabled();
    UserActivityCPUYield::Signal::shared().enter();
    auto start = Clock::now();
    negative.yieldIfUserBusy();
    disabled->yieldIfUserBusy();
    disabled->yieldIfUserBusy();
    EXPECT_LT(secondsSince(start), 0.05);
    UserActivityCPUYield::Signal::shared().leave();
    EXPECT_EQ(negative.parks(), 0);
    EXPECT_EQ(disabled->checks(), 2);
    EXPECT_EQ(disabled->parks(), 0);

    UserActivityCPUYield::Signal idle;
    UserActivityCPUYield quiet(true, 5, idle);
    quiet.yieldIfUserBusy();
    EXPECT_EQ(quiet.checks(), 1);
    EXPECT_EQ(quiet.parks(), 0);
}

TEST(UserActivityCPUYield, EndOfTheLastActionWakesAParkedThread) {
    UserActivityCPUYield::Signal signal;
    signal.enter();
    signal.enter();
    UserActivityCPUYield yield(true, 5, signal);
    auto parked = std::async(std::launch::async, [&] {
        auto start = Clock::now();
        yield.yieldIfUserBusy();
        return secondsSince(start);
    });
    ASSERT_TRUE(eventually([&] { return yield.parks() == 1; }));
    signal.leave(); // one user action still runs
    EXPECT_TRUE(signal.isBusy());
    EXPECT_EQ(parked.wait_for(20ms), std::future_status::timeout);
    signal.leave();
    EXPECT_FALSE(signal.isBusy());
    EXPECT_LT(parked.get(), 0.095) << "woken before the time limit";
    EXPECT_EQ(yield.timeouts(), 0);
    signal.leave(); // unmatched: stays at zero
    EXPECT_FALSE(signal.isBusy());
}

TEST(UserActivityCPUYield, ParkLimitHoldsAcrossThreads) {
    UserActivityCPUYield::Signal signal;
    signal.enter();
    UserActivityCPUYield yield(true, 2, signal);
    std::vector<std::future<void>> callers;
    for (int i = 0; i < 8; ++i)
        callers.push_back(std::async(std::launch::async, [&] { yield.yieldIfUserBusy(); }));
    for (auto& c : callers)
        c.get();
    EXPECT_EQ(yield.checks(), 8);
    EXPECT_EQ(yield.parks(), 2) << "never more parks than the limit, however many threads race";
    signal.leave();
}

} // namespace
