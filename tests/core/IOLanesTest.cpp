#include "core/concurrency/IOLanes.h"
#include "core/concurrency/PathGate.h"
#include "core/platform/FileError.h"
#include "support/Latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

namespace quillon::core {
namespace {

using namespace std::chrono_literals;
using Kind = IOLanes::Failure::Kind;
constexpr IOLanes::Failure::Words words{"Test.IO", "test"};
namespace fs = std::filesystem;

using test::Latch;

// The first path component is the volume.
std::unique_ptr<IOLanes> engine(int lanes, double timeout, double cooldown) {
    return std::make_unique<IOLanes>(
        lanes, "test-io", timeout, cooldown,
        [](const fs::path& p) {
            return p.begin() != p.end() && std::next(p.begin()) != p.end()
                       ? "/" + std::next(p.begin())->string()
                       : std::string("/");
        },
        words);
}

template <class F> std::optional<IOLanes::Failure> failureOf(F&& f) {
    try {
        f();
    } catch (const IOLanes::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(IOLanes, EngineSettingsAndLanes) {
    EXPECT_EQ(engine(0, 1, 1)->laneCount(), 1u);
    auto four = engine(4, 1, 1);
    ASSERT_EQ(four->laneCount(), 4u);
    EXPECT_EQ(four->lane(2).queueLabel(), "test-io.2.gen0");
    EXPECT_EQ(four->laneIndex("abc"), 3u); // djb2("abc") = 193485963
    struct Case {
        double timeout, cooldown, wantTimeout, wantCooldown;
    };
    for (const auto& c :
         {Case{0, -1, 0.001, 0}, Case{-5, NAN, 0.001, 0}, Case{NAN, 2, 0.001, 2}, Case{3, 4, 3, 4}}) {
        auto e = engine(1, c.timeout, c.cooldown);
        EXPECT_EQ(e->operationTimeout(), c.wantTimeout);
        EXPECT_EQ(e->unreachableCooldown(), c.wantCooldown);
    }
}

TEST(IOLanes, ValuesAndErrorsPassThrough) {
    auto e = engine(2, 5, 30);
    EXPECT_EQ(e->run(IOLanes::Op::read, "/V/a", [](const IOLanes::Operation&) { return 42; }), 42);
    EXPECT_THROW(
        e->run(IOLanes::Op::write, "/V/a",
               [](const IOLanes::Operation&) -> void { throw FileError::failed("write", "/V/a", EIO); }),
        FileError);
}

TEST(IOLanes, AHungVolumeIsRefusedUntilItAnswersOrTheCooldownEnds) {
    auto e = engine(1, 0.1, 30);
    Latch latch;
    std::vector<IOLanes::Event> events;
    std::mutex eventsMutex;
    e->setObserver([&](const IOLanes::Event& event) {
        std::lock_guard lock(eventsMutex);
        events.push_back(event);
    });
    std::atomic<bool> hungReturned{false};
    const auto start = std::chrono::steady_clock::now();
    auto hung = failureOf([&] {
        e->run(IOLanes::Op::read, "/Card/clip.quill.json", [&](const IOLanes::Operation& op) {
            latch.wait();
            hungReturned = op.lost();
        });
    });
    ASSERT_TRUE(hung);
    EXPECT_EQ(*hung, IOLanes::Failure::volumeUnresponsive(words, "/Card"));
    EXPECT_EQ(hung->domain(), "Test.IO");
    EXPECT_STREQ(hung->what(), "test volume unresponsive: /Card");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(e->lane(0).queueLabel(), "test-io.0.gen1");

    // Refused at once without running, while another volume still works on the fresh lane thread.
    std::atomic<bool> ran{false};
    auto refused =
        failureOf([&] { e->run(IOLanes::Op::exists, "/Card/other", [&](const auto&) { ran = true; }); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, IOLanes::Failure::volumeUnreachable(words, "/Card"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(e->run(IOLanes::Op::read, "/Disk/x", [](const auto&) { return 7; }), 7);

    // The late answer lifts the mark; its result goes nowhere.
    latch.open();
    for (int i = 0; i < 200 && e->isUnreachable("/Card", std::chrono::system_clock::now()); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(e->isUnreachable("/Card", std::chrono::system_clock::now()));
    EXPECT_TRUE(hungReturned) << "the body saw that it had lost";
    e->run(IOLanes::Op::exists, "/Card/other", [&](const auto&) { ran = true; });
    EXPECT_TRUE(ran);
    std::lock_guard lock(eventsMutex);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().phase, IOLanes::Phase::begin);
    EXPECT_EQ(events.front().url, "/Card/clip.quill.json");
}

TEST(IOLanes, MarksExpireAfterTheCooldown) {
    auto e = engine(1, 0.05, 0.2);
    Latch latch;
    EXPECT_TRUE(failureOf([&] { e->run(IOLanes::Op::read, "/Card/a", [&](const auto&) { latch.wait(); }); }));
    const auto now = std::chrono::system_clock::now();
    EXPECT_TRUE(e->isUnreachable("/Card", now));
    EXPECT_TRUE(e->isUnreachable("/Card", now - 10s)) << "a negative elapsed time keeps the mark";
    EXPECT_FALSE(e->isUnreachable("/Card", now + 1s));
    EXPECT_FALSE(e->isUnreachable("/Card", now)) << "the expired mark was removed";
    latch.open();
}

TEST(IOLanes, WorkQueuedBehindAHungCallIsCongestedAndNeverRuns) {
    auto e = engine(1, 0.3, 30);
    Latch latch;
    auto first = std::async(std::launch::async, [&] {
        return failureOf([&] { e->run(IOLanes::Op::read, "/A/1", [&](const auto&) { latch.wait(); }); });
    });
    std::this_thread::sleep_for(100ms); // the first body is running
    std::atomic<bool> secondRan{false};
    auto second =
        failureOf([&] { e->run(IOLanes::Op::write, "/B/2", [&](const auto&) { secondRan = true; }); });
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, IOLanes::Failure::laneCongested(words, "/B"));
    EXPECT_FALSE(e->isUnreachable("/B", std::chrono::system_clock::now()));
    auto firstFailure = first.get();
    ASSERT_TRUE(firstFailure);
    EXPECT_EQ(firstFailure->kind(), Kind::volumeUnresponsive);
    // The lane was replaced: new work starts at once.
    EXPECT_EQ(e->run(IOLanes::Op::read, "/B/3", [](const auto&) { return 3; }), 3);
    latch.open();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(secondRan) << "an abandoned write must never run";
}

TEST(PathGate, OneHolderAtATimeInArrivalOrder) {
    PathGate gate;
    gate.acquire("/v/a");
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&, i] {
            gate.acquire("/v/a");
            {
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            }
            gate.release("/v/a");
        });
        std::this_thread::sleep_for(50ms); // arrive in index order
    }
    {
        std::lock_guard lock(orderMutex);
        EXPECT_TRUE(order.empty());
    }
    gate.releaseSoon("/v/a");
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(gate.isHeld("/v/a"));
    gate.release("/v/never-held");
    EXPECT_FALSE(gate.isHeld("/v/never-held"));
}

TEST(PathGate, ListsTakeEachPathOnceInOneOrder) {
    PathGate gate;
    gate.acquire(std::vector<std::string>{"/b", "/a", "/b"});
    EXPECT_TRUE(gate.isHeld("/a"));
    gate.release(std::vector<std::string>{"/a", "/b"});
    gate.acquire(std::vector<std::string>{});

    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                PathGate::Hold hold(gate, i % 2 ? std::vector<std::string>{"/a", "/b"}
                                                : std::vector<std::string>{"/b", "/a"});
            }
            ++done;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(done, 8);
    EXPECT_FALSE(gate.isHeld("/a"));
    EXPECT_FALSE(gate.isHeld("/b"));
}

} // namespace
} // namespace quillon::core
