#include "app/library/LibraryViewModelPlaybackDecisions.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelNotices.h"
#include "app/shell/Diagnostics.h"
#include "core/media/PlaybackDecisionLog.h"
#include "core/platform/VolumeLocator.h"
#include "core/scan/VolumeHealthTracker.h"

#include <filesystem>

namespace quillon::app {

void LibraryViewModelPlaybackDecisions::recordPlaybackDecision(const core::PlaybackDecision& decision) {
    using P = LibraryViewModel::Property;
    auto& state = model_.mutableState();
    state.playbackDecisionByAsset.insert_or_assign(core::AssetID(decision.path), decision);
    emit model_.changed(P::playbackDecisionByAsset);
    state.playbackDecisionRing.insert(decision);
    emit model_.changed(P::playbackDecisionRing);
    model_.diagnostics().recordDecision(decision);
    model_.diagnostics().breadcrumb("playback " + std::string(core::toString(decision.outcome)) + " — " +
                                    std::filesystem::path(decision.path).filename().string());
    auto& volumes = model_.services().volumes ? *model_.services().volumes : core::VolumeLocator::shared();
    model_.notices().recordPlaybackOutcome(
        decision.outcome, core::VolumeHealthTracker::volumeRootPath(decision.path, volumes), decision.timestamp);
}

void LibraryViewModelPlaybackDecisions::hydratePlaybackDecisionsFromDiskIfNeeded() {
    auto& state = model_.mutableState();
    if (state.playbackDecisionsHydrationAttempted || !state.playbackDecisionRing.isEmpty()) return;
    state.playbackDecisionsHydrationAttempted = true;
    const auto journal = model_.diagnostics().decisionsURL();
    const auto limit = static_cast<int>(state.playbackDecisionRing.capacity());
    model_.tasks().start("playback decisions", [this, journal, limit](std::stop_token) {
        auto loaded = core::PlaybackDecisionLog::load(journal, limit); // newest first
        if (loaded.empty()) return;
        model_.tasks().onMain([&] {
            using P = LibraryViewModel::Property;
            model_.mutableState().playbackDecisionRing.appendOlder(loaded);
            emit model_.changed(P::playbackDecisionRing);
            model_.assign(&LibraryState::playbackDecisionsRestoredFromDisk, true, P::playbackDecisionsRestoredFromDisk);
        });
    });
}

} // namespace quillon::app
