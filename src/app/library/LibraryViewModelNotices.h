#pragma once

#include "core/scan/VolumeHealthTracker.h"

#include "core/media/PlaybackDecision.h"

#include <optional>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// What the main window's banners and notices read and do beyond plain state: the degraded volume to
// warn about and the way back to the project's palette. Main thread.
class LibraryViewModelNotices {
public:
    explicit LibraryViewModelNotices(LibraryViewModel& model) : model_(model) {}

    // The first degraded volume root in ascending order of its path text; none when no volume is
    // degraded. Views redraw it on Property::volumeHealth.
    std::optional<std::string> degradedVolumeForBanner() const;
    // Feeds the volume health tracker with a playback load's outcome on the volume at `rootPath`; views
    // are told when the degraded set changed.
    void recordPlaybackOutcome(core::PlaybackDecision::Outcome outcome, const std::string& rootPath,
                               core::VolumeHealthTracker::Clock::time_point at = core::VolumeHealthTracker::Clock::now());
    // Forgets the volume's recorded failures and its degraded mark and tells views; an untracked root
    // changes nothing.
    void dismissDegradedVolumeBanner(const std::string& rootPath);
    // With an active project whose palette-owning project names a palette, makes that palette the
    // active logging profile; clears paletteSwitchNotice in every case.
    void returnToProjectPalette();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
