#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/Segment.h"

#include <cstdint>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// Markers and segments at the playhead of the active player, their edits, and moving the playhead
// between them. Every change is written to the clip's writable index first; only once the index
// answered are the clip's lists reloaded, the revision raised and the clip's sidecars marked. A change
// that cannot reach a writable index is refused with a breadcrumb and, for a drop or an edit, a flash.
// Reloads read the index that holds the clip. Main thread; the index work runs in the model's tasks,
// whose handles are returned (an empty handle when nothing was started).
class LibraryViewModelPlayhead {
public:
    // Near markers the next-marker jump passes over, and the grace around the playhead for sections.
    static constexpr std::int64_t nextMarkerSkipMs = 500;
    static constexpr std::int64_t sectionGraceMs = 250;

    explicit LibraryViewModelPlayhead(LibraryViewModel& model) : model_(model) {}

    // The player's seconds in milliseconds: nearest, halves away from zero, at least 0.
    static std::int64_t playheadMs(double seconds);

    // Markers. A drop needs a selected clip and a playable active player.
    LibraryTasks::Handle dropMarkerAtPlayhead();
    // Stamps the edit's clock now; a newer clock in the index wins and the edit is refused.
    LibraryTasks::Handle updateMarker(sidecar::Marker marker, const core::AssetID& id);
    // The loaded marker with that id, moved to `tMs` (at least 0); nothing for an unknown id.
    LibraryTasks::Handle retimeMarker(const std::string& markerID, std::int64_t tMs, const core::AssetID& id);
    // Silent without a writable index; the list is reloaded in every case.
    LibraryTasks::Handle deleteMarker(const std::string& markerID, const core::AssetID& id);
    LibraryTasks::Handle refreshMarkers(const core::AssetID& id);

    // Segments. The in point is held in pendingSegmentIn until the out point closes the span.
    void markSegmentInAtPlayhead();
    LibraryTasks::Handle markSegmentOutAtPlayhead();
    // Silent without a writable index; the list is reloaded in every case.
    LibraryTasks::Handle updateSegment(sidecar::Segment segment, const core::AssetID& id);
    LibraryTasks::Handle deleteSegment(const std::string& segmentID, const core::AssetID& id);
    LibraryTasks::Handle refreshSegments(const core::AssetID& id);

    // Navigation of the active player.
    void jumpToNextMarker();
    // The previous or next marker or segment edge beyond the grace, else a step of seekSeconds.
    void seekToAdjacentSection(bool forward);
    void seekPreview(std::int64_t tMs);
    // As seekPreview, with a negative time taken as 0.
    void seekPlayhead(std::int64_t tMs);
    // Enters the mode on a selected video or image in view (pausing the player), or leaves it.
    void toggleSubjectMarkMode();

private:
    // Task side: reload the clip's lists and publish them on the main thread.
    void loadMarkers(const core::AssetID& id);
    void loadSegments(const core::AssetID& id);
    // Task side: the steps after a marker (or segment) change: reload, revision, sidecar mark.
    void finishMutation(const core::AssetID& id, bool markers);
    // Main thread: a breadcrumb line and a blocked flash.
    void refuse(const std::string& line, const std::string& flash);

    LibraryViewModel& model_;
};

} // namespace quillon::app
