#include "core/media/BoundedFileIdentity.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace quillon::core {
namespace {

namespace fs = std::filesystem;
using Outcome = FileIdentityOutcome;

TEST(BoundedFileIdentity, ReadsTheFileAndRemembersItsLastIdentity) {
    test::TempDir dir;
    const auto file = dir / "clip.wav";
    std::ofstream(file) << "12345";
    BoundedFileIdentity probe(1.5, &BoundedFileIdentity::systemStat);

    const auto first = probe.identity(file);
    ASSERT_EQ(first.kind, Outcome::Kind::identity);
    EXPECT_EQ(first.size, 5);
    EXPECT_GT(first.mtime, 1e9);
    EXPECT_EQ(probe.lastAnsweredIdentity(dir / "." / "clip.wav")->size, 5);

    fs::remove(file);
    EXPECT_EQ(probe.identity(file), Outcome::absent());
    const auto last = probe.lastAnsweredIdentity(file);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->mtime, first.mtime);
    EXPECT_FALSE(probe.lastAnsweredIdentity(dir / "other.wav"));
}

TEST(BoundedFileIdentity, SlowOrRefusedReadsAnswerWithoutBlocking) {
    // The abandoned read outlives this test: it owns what it touches.
    std::promise<void> release;
    auto released = release.get_future().share();
    BoundedFileIdentity slow(0.2, [released](const fs::path&) -> std::optional<BoundedFileIdentity::Stat> {
        released.wait();
        return BoundedFileIdentity::Stat{1, 2};
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(slow.identity("/slow/a.mov"), Outcome::unreachable());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(slow.lastAnsweredIdentity("/slow/a.mov"));
    release.set_value();

    for (const double budget : {0.0, -1.0}) {
        int zeroCalls = 0;
        BoundedFileIdentity none(budget, [&](const fs::path&) -> std::optional<BoundedFileIdentity::Stat> {
            ++zeroCalls;
            return BoundedFileIdentity::Stat{1, 2};
        });
        EXPECT_EQ(none.identity("/x"), Outcome::unreachable());
        EXPECT_EQ(zeroCalls, 0);
    }
}

TEST(BoundedFileIdentity, ConcurrentQuestionsAboutOnePathShareOneProbe) {
    std::atomic<int> calls{0};
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    BoundedFileIdentity probe(10, [&](const fs::path&) -> std::optional<BoundedFileIdentity::Stat> {
        if (++calls == 1) entered.set_value();
        released.wait();
        return BoundedFileIdentity::Stat{7, 1.5};
    });
    auto first = std::async(std::launch::async, [&] { return probe.identity("/card/./clip.mov"); });
    entered.get_future().wait();
    auto second = std::async(std::launch::async, [&] { return probe.identity("/card/clip.mov"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    release.set_value();
    EXPECT_EQ(first.get(), Outcome::identity(7, 1.5));
    EXPECT_EQ(second.get(), Outcome::identity(7, 1.5));
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
} // namespace quillon::core
