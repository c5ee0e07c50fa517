#include "app/library/LibraryViewModelVirtualClips.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/scan/ScanReconciler.h"
#include "identity/VirtualClipID.h"
#include "index/tables/timeline/DatabaseVirtualClips.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace quillon::app {

std::vector<index::VirtualClipRow>
LibraryViewModelVirtualClips::readVirtualClips(index::Database& db, const std::vector<std::string>& underRootPrefixes) {
    if (underRootPrefixes.empty()) return {};
    try {
        return index::DatabaseVirtualClips(db).virtualClips(underRootPrefixes);
    } catch (const std::exception& error) {
        core::log::debug("virtual clip hydration skipped: {}", error.what());
        return {};
    }
}

void LibraryViewModelVirtualClips::applyHydratedRows(const std::vector<index::VirtualClipRow>& rows) {
    std::map<core::AssetID, std::vector<index::VirtualClipRow>> byParent;
    for (const auto& row : rows) byParent[row.parentID].push_back(row);
    for (const auto& [parent, group] : byParent) applyVirtualClipRows(group, parent);
}

void LibraryViewModelVirtualClips::applyVirtualClipRows(const std::vector<index::VirtualClipRow>& rows,
                                                        const core::AssetID& parent) {
    auto& state = model_.mutableState();
    std::unordered_set<core::AssetID> fresh;
    for (const auto& row : rows) fresh.insert(row.id);
    auto byID = state.virtualClipByID;
    std::erase_if(byID, [&](const auto& entry) {
        return entry.second.parentID == parent && !fresh.contains(entry.first);
    });
    const auto parentRecord = state.assetByID.find(parent);
    std::vector<core::MediaAsset> additions;
    for (const auto& row : rows) {
        byID[row.id] = row;
        if (parentRecord != state.assetByID.end() && !state.assetByID.contains(row.id)) {
            const auto& p = parentRecord->second;
            additions.emplace_back(row.id, p.urlText(), p.kind(), p.size(), p.createdAt(), p.modifiedAt());
        }
    }
    model_.assign(&LibraryState::virtualClipByID, std::move(byID), LibraryViewModel::Property::virtualClipByID);
    if (parentRecord == state.assetByID.end()) return;

    auto list = state.assets;
    const auto oldCount = list.size();
    std::erase_if(list, [&](const core::MediaAsset& asset) {
        const auto& id = asset.id().rawValue();
        return identity::VirtualClipID::isVirtual(id) &&
               identity::VirtualClipID::parentPath(id) == std::optional<std::string>(parent.rawValue()) &&
               !fresh.contains(asset.id());
    });
    const bool added = !additions.empty();
    if (added) {
        list.insert(list.end(), std::make_move_iterator(additions.begin()), std::make_move_iterator(additions.end()));
        core::ScanReconciler::sortByFileName(list);
    }
    if (list.size() != oldCount || added) model_.setAssets(std::move(list));
}

} // namespace quillon::app
