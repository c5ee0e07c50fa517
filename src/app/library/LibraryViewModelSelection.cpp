#include "app/library/LibraryViewModelSelection.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"

namespace quillon::app {

void LibraryViewModelSelection::noteContextMenuOpened(const core::AssetID& id) {
    if (model_.state().selectedAssets.contains(id)) return;
    using P = LibraryViewModel::Property;
    model_.mutableState().selectionWriteReason = SelectionWriteReason::click;
    model_.assign(&LibraryState::selection, std::optional<core::AssetID>(id), P::selection);
    model_.assign(&LibraryState::selectedAssets, AssetIDSet{id}, P::selectedAssets);
    model_.assign(&LibraryState::selectionAnchor, std::optional<core::AssetID>(id), P::selectionAnchor);
}

std::vector<core::AssetID> LibraryViewModelSelection::filteredAssetIDs() {
    std::vector<core::AssetID> ids;
    const auto& assets = model_.filter().filteredAssets();
    ids.reserve(assets.size());
    for (const auto& asset : assets) ids.push_back(asset.id());
    return ids;
}

} // namespace quillon::app
