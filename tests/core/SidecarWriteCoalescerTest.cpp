#include "core/library/FieldWriteDurability.h"
#include "core/library/SidecarWriteCoalescer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Clock = SidecarWriteCoalescer::Clock;
using Paths = std::vector<std::string>;

const Clock::time_point t0{std::chrono::hours(1)};
Clock::time_point at(double seconds) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

TEST(SidecarWriteCoalescerTest, APathIsDueItsDelayAfterItsLastMarkOnly) {
    struct Case {
        const char* what;
        std::function<void(SidecarWriteCoalescer&)> marks;
        double notYet;           // nothing is due at this time
        double dueAt;            // the expected paths are due at this time
        Paths expected;          // ...and come out sorted
        std::int64_t remaining;  // pending afterwards
    };
    const Case cases[] = {
        {"one mark", [](auto& c) { c.mark("a", at(0)); }, 2.9, 3.0, {"a"}, 0},
        {"a second mark moves the deadline later",
         [](auto& c) { c.mark("a", at(0)); c.mark("a", at(2)); }, 4.9, 5.0, {"a"}, 0},
        {"an edit replaces a later retry", [](auto& c) { c.mark("a", 8.0, at(0)); c.mark("a", at(1)); }, 3.9, 4.0, {"a"}, 0},
        {"a retry replaces an earlier edit", [](auto& c) { c.mark("a", at(0)); c.mark("a", 8.0, at(0)); }, 7.9, 8.0, {"a"}, 0},
        {"a zero delay is due at once", [](auto& c) { c.mark("a", at(0)); c.mark("a", 0.0, at(0)); }, -0.1, 0.0, {"a"}, 0},
        {"due paths sorted by text",
         [](auto& c) { c.mark("b", at(0)); c.mark("a", at(0)); c.mark("c", at(0)); }, 2.0, 3.0, {"a", "b", "c"}, 0},
        {"a later deadline stays pending",
         [](auto& c) { c.mark("c", at(0)); c.mark("b", at(1)); c.mark("a", at(0)); }, 2.9, 3.5, {"a", "c"}, 1},
    };
    for (const auto& c : cases) {
        SidecarWriteCoalescer coalescer(3.0);
        c.marks(coalescer);
        EXPECT_EQ(coalescer.due(at(c.notYet)), Paths{}) << c.what;
        EXPECT_EQ(coalescer.due(at(c.dueAt)), c.expected) << c.what;
        EXPECT_EQ(coalescer.pendingCount(), c.remaining) << c.what;
        EXPECT_EQ(coalescer.isEmpty(), c.remaining == 0) << c.what;
    }
}

TEST(SidecarWriteCoalescerTest, EmptyNextDeadlineAndDrain) {
    SidecarWriteCoalescer coalescer(3.0);
    EXPECT_TRUE(coalescer.isEmpty());
    EXPECT_EQ(coalescer.nextDeadline(), std::nullopt);
    EXPECT_EQ(coalescer.due(at(100)), Paths{});
    EXPECT_EQ(coalescer.drain(), Paths{});
    EXPECT_EQ(coalescer, SidecarWriteCoalescer(3.0));

    coalescer.mark("b", at(5));
    coalescer.mark("a", 30.0, at(0));
    coalescer.mark("c", at(1));
    EXPECT_EQ(coalescer.nextDeadline(), at(4)) << "the earliest of all deadlines";
    EXPECT_NE(coalescer, SidecarWriteCoalescer(3.0));
    EXPECT_EQ(coalescer.drain(), (Paths{"a", "b", "c"})) << "future deadlines too, sorted";
    EXPECT_TRUE(coalescer.isEmpty());
    EXPECT_EQ(coalescer.nextDeadline(), std::nullopt);
}

TEST(FieldWriteDurabilityTest, RetryDelaysDoubleUpToTheCapAndThePlanKeepsLandedClipsInOrder) {
    const FieldWriteDurability::RetryPolicy policy{4, 2.0, 30.0};
    const std::vector<std::pair<std::int64_t, double>> delays{{1, 2.0}, {2, 4.0}, {3, 8.0}, {4, 16.0}, {5, 30.0}, {9, 30.0}};
    for (const auto& [attempts, delay] : delays) EXPECT_DOUBLE_EQ(policy.delayAfter(attempts), delay) << attempts;

    const AssetID a("/v/a.mov"), b("/v/b.mov"), c("/v/c.mov");
    const auto plan = FieldWriteDurability::plan({{c, true}, {a, false}, {b, true}, {c, true}});
    EXPECT_EQ(plan.sidecarIDs, (std::vector<AssetID>{c, b, c}));
    EXPECT_EQ(plan.carrier, SidecarCarrier::jsonAndXMP);
    EXPECT_EQ(FieldWriteDurability::plan({}).sidecarIDs, std::vector<AssetID>{});
}

} // namespace
} // namespace quillon::core
