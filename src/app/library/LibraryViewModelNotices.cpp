#include "app/library/LibraryViewModelNotices.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "core/projects/ProjectTree.h"

namespace quillon::app {

std::optional<std::string> LibraryViewModelNotices::degradedVolumeForBanner() const {
    const auto& degraded = model_.volumeHealth().degradedVolumes();
    if (degraded.empty()) return std::nullopt;
    return *degraded.begin();
}

void LibraryViewModelNotices::recordPlaybackOutcome(core::PlaybackDecision::Outcome outcome,
                                                    const std::string& rootPath,
                                                    core::VolumeHealthTracker::Clock::time_point at) {
    auto& tracker = model_.volumeHealth();
    const auto before = tracker.degradedVolumes();
    tracker.record(outcome, rootPath, at);
    if (tracker.degradedVolumes() != before) emit model_.changed(LibraryViewModel::Property::volumeHealth);
}

void LibraryViewModelNotices::dismissDegradedVolumeBanner(const std::string& rootPath) {
    auto& tracker = model_.volumeHealth();
    const bool tracked = tracker.degradedVolumes().contains(rootPath) || tracker.failureTimes().contains(rootPath);
    if (!tracked) return;
    tracker.reset(rootPath);
    emit model_.changed(LibraryViewModel::Property::volumeHealth);
}

void LibraryViewModelNotices::returnToProjectPalette() {
    const auto& state = model_.state();
    if (state.activeProjectID) {
        std::vector<core::ClipProject> projects;
        projects.reserve(state.projects.size());
        for (const auto& [id, project] : state.projects) projects.push_back(project);
        const auto owner = core::ProjectTree::paletteOwningProject(*state.activeProjectID, projects);
        if (owner && owner->palette) model_.preferences().setActiveLogProfile(owner->palette->id);
    }
    model_.assign(&LibraryState::paletteSwitchNotice, std::optional<PaletteSwitchNotice>(),
                  LibraryViewModel::Property::paletteSwitchNotice);
}

} // namespace quillon::app
