#pragma once

#include "core/common/AssetID.h"

#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Selection changes made on behalf of the grid's commands.
class LibraryViewModelSelection {
public:
    explicit LibraryViewModelSelection(LibraryViewModel& model) : model_(model) {}

    // A context menu opened on `id`: an unselected clip becomes the current clip, the whole selection and
    // the anchor (reason: click); a selected one leaves the selection alone.
    void noteContextMenuOpened(const core::AssetID& id);
    // The ids of the clips that pass the current filter, in the grid's order.
    std::vector<core::AssetID> filteredAssetIDs();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
