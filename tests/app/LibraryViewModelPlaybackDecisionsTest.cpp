#include "app/library/LibraryViewModelPlaybackDecisions.h"
#include "app/shell/Diagnostics.h"
#include "LibraryViewModelFixture.h"
#include "core/media/PlaybackDecisionLog.h"
#include "core/platform/FileIO.h"
#include "core/scan/VolumeHealthTracker.h"

namespace quillon::app::test {
namespace {

using Outcome = core::PlaybackDecision::Outcome;

class LibraryViewModelPlaybackDecisionsTest : public LibraryViewModelFixture {
protected:
    std::unique_ptr<LibraryViewModel> build() {
        LibraryViewModel::Services services{*defaults, locator.get()};
        services.diagnostics = &diagnostics;
        return std::make_unique<LibraryViewModel>(services);
    }
    core::PlaybackDecision decision(const fs::path& path, Outcome outcome, int secondsAgo) const {
        return core::PlaybackDecision(path.string(), "mpeg4 64x36", outcome, "test", 0, 0.1,
                                      std::chrono::system_clock::now() - std::chrono::seconds(secondsAgo));
    }
    bool journalHolds(const std::string& text) {
        return pumpUntil([&] {
            return core::readFileIfExists(diagnostics.breadcrumbsURL()).value_or("").find(text) != std::string::npos;
        }, 10);
    }
    Diagnostics diagnostics{Diagnostics::Setup{dir / "diag", dir / "crash", defaults.get(), "test"}};
};

TEST_F(LibraryViewModelPlaybackDecisionsTest, RecordingKeepsTheLatestPerClipJournalsItAndFeedsVolumeHealth) {
    auto built = build();
    const auto clip = volB / "B001.mov";
    const auto volume = core::VolumeHealthTracker::volumeRootPath(clip.string(), *locator);
    for (int i = 0; i < 3; ++i) built->playbackDecisions().recordPlaybackDecision(decision(clip, Outcome::failed, 3 - i));
    EXPECT_EQ(built->volumeHealth().degradedVolumes(), (std::set<std::string>{volume}));
    built->playbackDecisions().recordPlaybackDecision(decision(card / "A002.mov", Outcome::native, 0));

    const auto& state = built->state();
    EXPECT_EQ(state.playbackDecisionRing.decisions().size(), 4u);
    EXPECT_EQ(state.playbackDecisionRing.decisions().front().path, (card / "A002.mov").string());
    EXPECT_EQ(state.playbackDecisionByAsset.at(id(clip)).outcome, Outcome::failed);
    // A clip that played on the same volume clears it.
    EXPECT_EQ(built->volumeHealth().degradedVolumes().count(volume),
              core::VolumeHealthTracker::volumeRootPath((card / "A002.mov").string(), *locator) == volume ? 0u : 1u);
    EXPECT_TRUE(journalHolds("playback failed — B001.mov"));
    EXPECT_TRUE(pumpUntil([&] {
        return core::PlaybackDecisionLog::load(diagnostics.decisionsURL(), 100).size() == 4;
    }, 10));
}

TEST_F(LibraryViewModelPlaybackDecisionsTest, ANewSessionRefillsItsRingFromTheJournalOnce) {
    {
        auto first = build();
        for (int i = 0; i < 3; ++i)
            first->playbackDecisions().recordPlaybackDecision(decision(card / ("C" + std::to_string(i) + ".mov"), Outcome::native, 10 - i));
        ASSERT_TRUE(pumpUntil([&] { return core::PlaybackDecisionLog::load(diagnostics.decisionsURL(), 100).size() == 3; }, 10));
    }
    auto second = build();
    second->playbackDecisions().hydratePlaybackDecisionsFromDiskIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return second->state().playbackDecisionsRestoredFromDisk; }, 10));
    std::vector<std::string> paths;
    for (const auto& d : second->state().playbackDecisionRing.decisions()) paths.push_back(fs::path(d.path).filename());
    EXPECT_EQ(paths, (std::vector<std::string>{"C2.mov", "C1.mov", "C0.mov"})); // newest first

    // Once per process: a second call does not load again.
    second->playbackDecisions().hydratePlaybackDecisionsFromDiskIfNeeded();
    pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(second->state().playbackDecisionRing.decisions().size(), 3u);
}

} // namespace
} // namespace quillon::app::test
