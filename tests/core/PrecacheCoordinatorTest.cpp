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

TEST(PrecacheCoordinatorTest, DemotingMarksOtherGenerationsOnceAndCurrentDemandRestoresIt) {
    PrecacheCoordinator precache;
    const PrecacheSubmission a{"/v/a.mov", PrecacheArtifactKind::thumbnail, PrecacheTier::visible, {1, 1}};
    const PrecacheSubmission b{"/v/b.mov", PrecacheArtifactKind::thumbnail, PrecacheTier::visible, {2, 2}};
    const PrecacheSubmission c{"/v/c.mov", PrecacheArtifactKind::waveform, PrecacheTier::background, {3, 3}};
    precache.submitBatch({a, b}, 7);
    precache.submitBatch({c}, 9);
    EXPECT_FALSE(precache.currentGeneration());

    EXPECT_EQ(precache.demoteStale(9), 2) << "a and b belong to another generation";
    EXPECT_EQ(precache.currentGeneration(), 9u);
    EXPECT_EQ(precache.demoteStale(9), 0) << "already demoted work is not counted again";
    EXPECT_EQ(precache.queued(), (std::vector<PrecacheCoordinator::Queued>{{a, 7, true}, {b, 7, true}, {c, 9, false}}));

    precache.submitBatch({b}, 9);
    precache.submitBatch({a}, 8);
    EXPECT_EQ(precache.queued(), (std::vector<PrecacheCoordinator::Queued>{{a, 7, true}, {b, 9, false}, {c, 9, false}}))
        << "only the current generation's demand lifts a demotion";
    EXPECT_EQ(precache.demoteStale(10), 2);
}

TEST(PrecacheCoordinatorTest, VerifiedDerivativesMatchOnlyTheirFileState) {
    PrecacheCoordinator precache;
    precache.markVerified({{"/v/a.mov", PrecacheArtifactKind::thumbnail, {10, 100}}});
    EXPECT_TRUE(precache.isVerified("/v/a.mov", PrecacheArtifactKind::thumbnail, {10, 100}));
    EXPECT_FALSE(precache.isVerified("/v/a.mov", PrecacheArtifactKind::thumbnail, {10, 101})) << "file changed";
    EXPECT_FALSE(precache.isVerified("/v/a.mov", PrecacheArtifactKind::filmstrip, {10, 100}));
    precache.markVerified({{"/v/a.mov", PrecacheArtifactKind::thumbnail, {11, 100}}});
    EXPECT_TRUE(precache.isVerified("/v/a.mov", PrecacheArtifactKind::thumbnail, {11, 100})) << "newer record wins";
}

TEST(PrecacheCoordinatorTest, KindsReadFromTheirCaseNames) {
    using enum PrecacheArtifactKind;
    const std::pair<const char*, PrecacheArtifactKind> cases[] = {
        {"thumbnail", thumbnail}, {"filmstrip", filmstrip},       {"waveform", waveform},
        {"metadata", metadata},   {"sortKeyProbe", sortKeyProbe}, {"surgePacket", surgePacket}};
    for (const auto& [text, kind] : cases) EXPECT_EQ(precacheArtifactKindFromString(text), kind) << text;
    EXPECT_FALSE(precacheArtifactKindFromString("Thumbnail"));
    EXPECT_FALSE(precacheArtifactKindFromString(""));
}

} // namespace
} // namespace quillon::core
