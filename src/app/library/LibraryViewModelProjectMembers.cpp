#include "app/library/LibraryViewModelProjectMembers.h"

#include "app/library/LibraryViewModel.h"

namespace quillon::app {

void LibraryViewModelProjectMembers::restoreProjectRowsIntoGrid(const std::vector<core::MediaAsset>& rows) {
    if (rows.empty()) return;
    auto& state = model_.mutableState();
    const auto& store = state.projectRows;
    std::vector<core::MediaAsset> added;
    added.reserve(rows.size());
    for (const auto& row : rows) {
        const auto& id = row.id();
        if (state.assetByID.contains(id)) continue;
        state.projectMaterializedAssetIDs.insert(id);
        if (const auto key = store.contentKeyByID().find(id); key != store.contentKeyByID().end()) {
            state.contentKeyByAssetID[id] = key->second;
            state.assetIDByContentKey.try_emplace(key->second, id);
        }
        state.assetIDByPath.try_emplace(row.urlText(), id);
        if (const auto volume = store.volumeByID().find(id); volume != store.volumeByID().end())
            state.materializedMemberVolume[id] = volume->second;
        state.assetByID.insert_or_assign(id, row);
        added.push_back(row);
    }
    model_.appendAssets(added);
}

} // namespace quillon::app
