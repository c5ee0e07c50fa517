#pragma once

#include "app/library/LibraryTasks.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/common/AssetID.h"

#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The library's sidecar writes: what the write-through is built with, the writer it calls for every due
// batch (the enabled sidecars rewritten from each clip's own index), the mirrors of its pending count
// and stranded list, and the rewrite of every clip in view.
class LibraryViewModelSidecarWrites {
public:
    explicit LibraryViewModelSidecarWrites(LibraryViewModel& model) : model_(model) {}

    // The write-through of the library: 3.0 s of quiet, retries after 2, 4 and 8 s, stranded at the
    // fourth failure, the format switches read at every mark, the ambient lane of sidecar writes.
    SidecarWriteThrough::Options writeThroughOptions();

    // Blocking, off the main thread. Rewrites the enabled sidecars of the clips, one after another, from
    // each clip's writable open index; returns the clips to retry (no open writable index, a failed
    // write). A clip whose media file is gone is dropped. Nothing is written or retried while both
    // formats are off.
    std::vector<core::AssetID> writeSidecarsNow(const std::vector<core::AssetID>& assetIDs);
    // Main thread: mirrors the write-through's pending count and stranded list into the state.
    void refreshSidecarWriteBackStatus();
    // Rewrites the enabled sidecars of every clip in the filtered view, under an activity; never retries.
    LibraryTasks::Handle writeSidecarsForVisible();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
