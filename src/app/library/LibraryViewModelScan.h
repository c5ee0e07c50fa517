#pragma once

#include "app/library/LibraryLoad.h"
#include "core/media/MediaAsset.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace quillon::core {
class SidecarPresenceBox;
}

namespace quillon::app {

class LibraryViewModel;

// The streaming scan of a load: walks each reachable root, merges the clips into the grid in growing
// batches while an index writer stores the same batches, removes clips whose files vanished, and
// reports unreadable places.
class LibraryViewModelScan {
public:
    struct PhaseResult {
        std::size_t paintedCount = 0;
        std::size_t scannedCount = 0;
        bool scanAppended = false;
        bool selectionCleared = false;
        std::shared_ptr<core::SidecarPresenceBox> sidecarPresence;
    };

    explicit LibraryViewModelScan(LibraryViewModel& model) : model_(model) {}

    // Task side. Empty when the load went stale (the activity is then finished). The scan-order hold
    // is set here; the load releases it with releaseScanOrderHold() on every way out.
    std::optional<PhaseResult> runScanPhase(LibraryLoad& load, std::stop_token stop);

    // Main thread.
    void mergeScanBatch(const std::vector<core::MediaAsset>& batch, RowIndex& rowIndex, bool& scanAppended);
    void revealGridAfterScanFlush();
    // The hold release: only while `generation` is current and the hold is set.
    void releaseScanOrderHold(std::int64_t generation);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
