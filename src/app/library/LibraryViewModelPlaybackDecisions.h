#pragma once

#include "core/media/PlaybackDecision.h"

namespace quillon::app {

class LibraryViewModel;

// How clips were played: the last decision per clip, the ring of recent ones (refilled from the
// playback-decision journal once per process), the journal, and the volume health it feeds.
class LibraryViewModelPlaybackDecisions {
public:
    explicit LibraryViewModelPlaybackDecisions(LibraryViewModel& model) : model_(model) {}

    // Main thread.
    void recordPlaybackDecision(const core::PlaybackDecision& decision);
    // Main thread; once per process and only while the ring is empty: loads the journal's newest
    // decisions off the main thread and puts them behind any recorded since.
    void hydratePlaybackDecisionsFromDiskIfNeeded();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
