#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "sidecar/format/Reframe.h"

#include <optional>

namespace quillon::app {

class LibraryViewModel;

// A clip's view-only reframe: quarter turns, mirror, crop and reset. An edit that comes back to the plain
// picture is stored as a tombstone, so it wins over an older reframe elsewhere. Main thread; every
// picture of the clip follows at once, the index that holds the clip is written after.
class LibraryViewModelReframe {
public:
    explicit LibraryViewModelReframe(LibraryViewModel& model) : model_(model) {}

    // The store all edits end in; nothing at all without an open index. Write failures are silent.
    LibraryTasks::Handle setReframe(std::optional<sidecar::Reframe> reframe, const core::AssetID& id);
    LibraryTasks::Handle rotateReframe(const core::AssetID& id, int quarterTurns);
    LibraryTasks::Handle toggleReframeMirror(const core::AssetID& id);
    LibraryTasks::Handle setReframeCrop(std::optional<sidecar::Reframe::Crop> crop, const core::AssetID& id);
    // Nothing for a clip without a reframe or one already reset.
    LibraryTasks::Handle resetReframe(const core::AssetID& id);

private:
    // Stores `changed` with a fresh clock, or its tombstone when it shows the plain picture.
    LibraryTasks::Handle store(sidecar::Reframe changed, const core::AssetID& id);

    LibraryViewModel& model_;
};

} // namespace quillon::app
