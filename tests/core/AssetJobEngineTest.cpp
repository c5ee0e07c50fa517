#include "core/jobs/AssetJobEngine.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

using namespace std::chrono_literals;
constexpr auto kLane = AssetJobKind::contentKey;

TEST(AssetJobEngineTest, WorkOpensTheLaneOnceAndProgressIsCappedAtItsTotal) {
    AssetJobEngine engine;
    const auto t0 = AssetJobEngine::Clock::time_point(1000s);
    engine.noteAmbientProgress(kLane, 5, t0);
    EXPECT_FALSE(engine.ambientLane(kLane)) << "progress without a lane opens none";

    engine.noteAmbientWork(kLane, 4, t0);
    engine.noteAmbientWork(kLane, 3, t0 + 1s);
    engine.noteAmbientWork(kLane, -9, t0 + 1s);
    auto lane = engine.ambientLane(kLane);
    ASSERT_TRUE(lane);
    EXPECT_EQ(lane->startedAt, t0) << "later work joins the lane it found";
    EXPECT_EQ(lane->total, 7);

    engine.noteAmbientProgress(kLane, 5, t0 + 1s);
    engine.noteAmbientProgress(kLane, -3, t0 + 1s);
    EXPECT_EQ(engine.ambientLane(kLane)->done, 5);
    engine.noteAmbientProgress(kLane, 5, t0 + 1s);
    EXPECT_EQ(engine.ambientLane(kLane)->done, 7) << "done never passes the total";
}

TEST(AssetJobEngineTest, ALaneShowsWhenLargeOrWhenWorkIsStillOutstandingAfterTwoSeconds) {
    struct Case {
        const char* what;
        std::int64_t total;
        std::int64_t done;
        std::chrono::milliseconds progressAt; // after the lane began; the progress call re-evaluates
        bool visible;
    };
    const Case cases[] = {
        {"eleven units, young", 11, 1, 1000ms, false},
        {"twelve units at once", 12, 0, 0ms, true},
        {"small, outstanding at exactly 2 s", 5, 1, 2000ms, false},
        {"small, outstanding after 2 s", 5, 1, 2001ms, true},
        {"small, all done after 2 s", 5, 5, 3000ms, false},
    };
    for (const auto& c : cases) {
        AssetJobEngine engine;
        const auto t0 = AssetJobEngine::Clock::time_point(1000s);
        engine.noteAmbientWork(kLane, c.total, t0);
        engine.noteAmbientProgress(kLane, c.done, t0 + c.progressAt);
        EXPECT_EQ(engine.ambientLane(kLane)->isVisible, c.visible) << c.what;
    }

    // Once shown, a lane stays shown when its work completes.
    AssetJobEngine engine;
    const auto t0 = AssetJobEngine::Clock::time_point(1000s);
    engine.noteAmbientWork(kLane, 3, t0);
    engine.noteAmbientWork(kLane, 1, t0 + 3s);
    EXPECT_TRUE(engine.ambientLane(kLane)->isVisible) << "new work on an old lane";
    engine.noteAmbientProgress(kLane, 4, t0 + 4s);
    EXPECT_TRUE(engine.ambientLane(kLane)->isVisible);
}

} // namespace
} // namespace quillon::core

namespace quillon::core {
namespace {

TEST(AssetJobEngineTest, ARefreshShowsAHiddenLaneOnceTimeHasPassedWithWorkRemaining) {
    AssetJobEngine engine;
    const auto t0 = AssetJobEngine::Clock::now();
    EXPECT_TRUE(engine.refreshAmbientVisibility(t0).empty());
    engine.noteAmbientWork(AssetJobKind::contentKey, 3, t0);
    EXPECT_TRUE(engine.refreshAmbientVisibility(t0 + std::chrono::seconds(2)).empty()); // exactly 2 s: hidden
    EXPECT_EQ(engine.refreshAmbientVisibility(t0 + std::chrono::milliseconds(2500)),
              std::vector<AssetJobKind>{AssetJobKind::contentKey});
    EXPECT_TRUE(engine.refreshAmbientVisibility(t0 + std::chrono::seconds(3)).empty());

    // Work finished before the 2 s never shows, however late the refresh.
    AssetJobEngine drained;
    drained.noteAmbientWork(AssetJobKind::contentKey, 5, t0);
    drained.noteAmbientProgress(AssetJobKind::contentKey, 5, t0 + std::chrono::seconds(1));
    EXPECT_TRUE(drained.refreshAmbientVisibility(t0 + std::chrono::seconds(10)).empty());
    EXPECT_FALSE(drained.ambientLane(AssetJobKind::contentKey)->isVisible);
}

} // namespace
} // namespace quillon::core
