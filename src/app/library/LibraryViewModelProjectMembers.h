#pragma once

#include "core/media/MediaAsset.h"

#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The active project's members that live outside the open roots, shown in the grid beside them.
class LibraryViewModelProjectMembers {
public:
    explicit LibraryViewModelProjectMembers(LibraryViewModel& model) : model_(model) {}

    // Main thread: records the rows as materialized members of the active project (with their content
    // keys, paths and member volumes from `projectRows`) and appends them to the grid as one change.
    void restoreProjectRowsIntoGrid(const std::vector<core::MediaAsset>& rows);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
