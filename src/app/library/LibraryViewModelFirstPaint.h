#pragma once

#include "app/library/LibraryLoad.h"
#include "core/common/Uuid.h"
#include "core/media/MediaAsset.h"
#include "index/routing/IndexFirstPaint.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {
class Database;
struct IndexDecorationSnapshot;
} // namespace quillon::index

namespace quillon::app {

class LibraryViewModel;

// Paints an opened folder at once from a read-only snapshot of its index, then seats the grid's
// decorations (ratings, flags, reframes, log overrides and detections, the logged state) from it.
class LibraryViewModelFirstPaint {
public:
    explicit LibraryViewModelFirstPaint(LibraryViewModel& model) : model_(model) {}

    // Task side: the clips and the open read-only index of the first candidate that holds rows.
    std::optional<index::IndexFirstPaint::Snapshot> readOnlyIndexSnapshot(const std::vector<std::filesystem::path>& roots);
    // Main thread; the caller checked the generation just before.
    void applyIndexFirstPaint(const std::vector<core::MediaAsset>& assets, AssetIDSet& paintedIDs, RowIndex& rowIndex,
                              const std::string& scanLabel, const core::Uuid& activity);
    // Task side: reads the decorations (3 s) and applies them while `generation` is current.
    bool seatIndexDecorations(const std::shared_ptr<index::Database>& db, std::int64_t generation);
    // Task side: the same read after sidecars were absorbed; applies nothing for a stale generation.
    void refreshDecorationsAfterReadBack(const std::shared_ptr<index::Database>& db, std::int64_t generation);
    // Main thread: each component present replaces its map; the tags revision advances.
    void applyDecorations(const index::IndexDecorationSnapshot& snapshot);

private:
    // Reads and applies; true when applied.
    bool readAndApply(const std::shared_ptr<index::Database>& db, std::int64_t generation, bool reportSeated);

    LibraryViewModel& model_;
};

} // namespace quillon::app
