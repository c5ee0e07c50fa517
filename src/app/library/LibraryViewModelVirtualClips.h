#pragma once

#include "core/common/AssetID.h"
#include "index/tables/timeline/VirtualClipRow.h"

#include <memory>
#include <string>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Sub-clips of the open files as clip records of the grid.
class LibraryViewModelVirtualClips {
public:
    explicit LibraryViewModelVirtualClips(LibraryViewModel& model) : model_(model) {}

    // Task side: the sub-clips stored under the prefixes in `db`; empty when the read fails.
    static std::vector<index::VirtualClipRow> readVirtualClips(index::Database& db,
                                                              const std::vector<std::string>& underRootPrefixes);
    // Main thread: groups the rows by parent and applies each group.
    void applyHydratedRows(const std::vector<index::VirtualClipRow>& rows);
    // Main thread: makes the parent's sub-clips exactly `rows`, in `virtualClipByID` and, when the
    // parent is loaded, as records of `assets` sorted beside it by file name.
    void applyVirtualClipRows(const std::vector<index::VirtualClipRow>& rows, const core::AssetID& parent);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
