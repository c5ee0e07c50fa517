#include "app/library/LibraryViewModelPrecacheDemand.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>

namespace quillon::app {
namespace {

using namespace test;
using core::PrecacheArtifactKind;
using core::PrecacheCoordinator;

using LibraryViewModelPrecacheDemandTest = LibraryViewModelFixture;

TEST_F(LibraryViewModelPrecacheDemandTest, ANewLoadDemotesTheWorkOfThePreviousOneUnderItsWrappingToken) {
    open({card});
    // The metadata pass of the load queues the clip without stored metadata.
    ASSERT_TRUE(pumpUntil([&] { return !model->precache().queued().empty(); }));
    ASSERT_FALSE(model->precache().queued().front().demoted);

    // A large pre-cache generation makes the token wrap.
    model->mutableState().precacheGeneration = std::numeric_limits<std::int64_t>::max();
    const auto next = model->opening().loadRoots({volB});
    const auto token = PrecacheCoordinator::generationToken(model->state().loadGeneration,
                                                            std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(model->precacheDemand().currentGenerationToken(), token);
    ASSERT_TRUE(pumpUntil([&] { return model->precache().currentGeneration() == token; }));
    for (const auto& queued : model->precache().queued())
        EXPECT_TRUE(queued.demoted) << queued.submission.url;
    EXPECT_TRUE(finished(next));
}

TEST_F(LibraryViewModelPrecacheDemandTest, ANewLoadForgetsTheVisibleSetAtOnce) {
    auto& state = model->mutableState();
    const AssetID clip("/v/A.mov");
    state.visibleSince[clip] = std::chrono::steady_clock::now();
    state.visibleSetSubmitted = {clip};
    state.visibleSetDemotePending = {clip};
    const auto load = model->opening().loadRoots({card});
    EXPECT_TRUE(state.visibleSince.empty());
    EXPECT_TRUE(state.visibleSetSubmitted.empty());
    EXPECT_TRUE(state.visibleSetDemotePending.empty());
    EXPECT_TRUE(finished(load));
}

TEST_F(LibraryViewModelPrecacheDemandTest, TheLoadMarksTheRecordedDerivativesOfItsClipsVerified) {
    const auto a002 = index::standardizedPath(card / "A002.mov");
    const auto a010 = index::standardizedPath(card / "A010.mp4");
    const auto elsewhere = index::standardizedPath(volA / "Other" / "B001.mov");
    {
        auto db = openIndexOfA();
        for (const auto& [path, kind, size, mtime] :
             {std::tuple{a002, "thumbnail", 100, 1700000000.75}, std::tuple{a002, "poster3d", 100, 1700000000.0},
              std::tuple{a010, "waveform", 200, 1700000100.0}, std::tuple{elsewhere, "thumbnail", 1, 1.0}})
            db->exec(fmt::format("INSERT INTO derivative_completions VALUES ('{}', '{}', {}, {}, 'p', 'f', 0)",
                                 path, kind, size, mtime));
        db->close();
    }
    open({card});
    const auto& precache = model->precache();
    EXPECT_TRUE(precache.isVerified(a002, PrecacheArtifactKind::thumbnail, {100, 1700000000}))
        << "the recorded time counts in whole seconds";
    EXPECT_TRUE(precache.isVerified(a010, PrecacheArtifactKind::waveform, {200, 1700000100}));
    EXPECT_FALSE(precache.isVerified(a010, PrecacheArtifactKind::waveform, {201, 1700000100}));
    EXPECT_FALSE(precache.isVerified(elsewhere, PrecacheArtifactKind::thumbnail, {1, 1}))
        << "only the clips of the opened roots are read";
}

} // namespace
} // namespace quillon::app
