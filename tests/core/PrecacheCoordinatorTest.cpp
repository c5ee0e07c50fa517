#include "core/precache/PrecacheCoordinator.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillon::core {
namespace {

TEST(PrecacheCoordinatorTest, GenerationTokenWrapsIn64Bits) {
    EXPECT_EQ(PrecacheCoordinator::generationToken(2, 5), 2097151u);
    EXPECT_EQ(PrecacheCoordinator::generationToken(0, 7), 7u);
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(PrecacheCoordinator::generationToken(max, 0), static_cast<std::uint64_t>(max) * 1048573u)
        << "wraps instead of overflowing";
}

TEST(PrecacheCoordinatorTest, ABatchQueuesEachFileAndKindOnce) {
    PrecacheCoordinator precache;
    const PrecacheSubmission a{
        "/v/a.mov", PrecacheArtifactKind::metadata, PrecacheTier::background, {10, 100}};
    const PrecacheSubmission b{
        "/v/b.mov", PrecacheArtifactKind::metadata, PrecacheTier::background, {20, 200}};
    const PrecacheSubmission aThumb{
        "/v/a.mov", PrecacheArtifactKind::thumbnail, PrecacheTier::visible, {10, 100}};

    EXPECT_EQ(precache.submitBatch({a, b}, 7).newlyActionable, 2);
    EXPECT_EQ(precache.submitBatch({b, aThumb, a}, 8).newlyActionable, 1) << "queued work is recognised";
    EXPECT_EQ(precache.queued(), (std::vector<PrecacheCoordinator::Queued>{{a, 7}, {b, 7}, {aThumb, 8}}));
}

} // namespace
} // namespace quillon::core
