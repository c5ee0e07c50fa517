#include "app/library/LibraryViewModelFilter.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Text.h"
#include "index/db/StandardizedPath.h"

#include <algorithm>

namespace quillon::app {

namespace {

std::string parentPath(const core::MediaAsset& asset) {
    const auto& url = asset.urlText();
    const auto slash = url.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : url.substr(0, slash);
}

bool startsWithFolder(std::string_view path, std::string_view base) {
    return path.size() > base.size() && path.starts_with(base) && (base == "/" || path[base.size()] == '/');
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

const std::vector<core::MediaAsset>& LibraryViewModelFilter::filteredAssets() {
    auto& state = model_.mutableState();
    if (state.cachedFiltered && state.cachedFilterVersion == state.filterVersion) return *state.cachedFiltered;
    const auto context = makeScanAppendFilterContext();
    std::vector<core::MediaAsset> filtered;
    filtered.reserve(state.assets.size());
    for (const auto& asset : state.assets) {
        if (state.searchHits && !state.searchHits->contains(asset.id())) continue;
        if (scanAppendMatchesFilter(asset, context)) filtered.push_back(asset);
    }
    state.cachedFiltered = std::move(filtered);
    state.cachedFilterVersion = state.filterVersion;
    state.cachedFilteredIDSet.reset();
    return *state.cachedFiltered;
}

const std::unordered_set<core::AssetID>& LibraryViewModelFilter::filteredAssetIDSet() {
    auto& state = model_.mutableState();
    if (state.cachedFilteredIDSet && state.cachedFilteredIDSetVersion == state.filterVersion)
        return *state.cachedFilteredIDSet;
    AssetIDSet ids;
    for (const auto& asset : filteredAssets()) ids.insert(asset.id());
    state.cachedFilteredIDSet = std::move(ids);
    state.cachedFilteredIDSetVersion = state.filterVersion;
    return *state.cachedFilteredIDSet;
}

void LibraryViewModelFilter::invalidateFilter(std::string_view) {
    model_.bump(&LibraryState::filterVersion, LibraryViewModel::Property::filterVersion);
}

void LibraryViewModelFilter::setSearchHits(std::optional<std::unordered_set<core::AssetID>> hits) {
    model_.assign(&LibraryState::searchHits, std::move(hits), LibraryViewModel::Property::searchHits);
    invalidateFilter("_searchHits");
}

bool LibraryViewModelFilter::scanAppendFilterFastPathEligible() const {
    const auto& state = model_.state();
    return state.scanOrderHold && !state.activeProjectID && !state.showingRecycleBin && !state.showingRejectedClips &&
           !state.focusedMulticamStackID && !state.focusedKeystoneEditedIDs && !state.searchHits &&
           isBlank(state.searchText);
}

ScanAppendFilterContext LibraryViewModelFilter::makeScanAppendFilterContext() const {
    const auto& state = model_.state();
    ScanAppendFilterContext context;
    context.kind = state.kindFilter;
    context.drillDown = state.drillDown;
    context.excludeProxy = state.excludeProxy;
    if (state.selectedFolder) {
        context.folderPath = index::standardizedPath(*state.selectedFolder);
        context.drillPrefix = *context.folderPath == "/" ? std::string("/") : *context.folderPath + "/";
        context.proxyBases = {*context.folderPath};
    } else {
        if (!state.drillDown && !state.roots.empty()) {
            std::unordered_set<std::string> parents;
            for (const auto& root : state.roots) parents.insert(index::standardizedPath(root));
            context.rootParentPaths = std::move(parents);
        }
        for (const auto& root : state.roots) context.proxyBases.push_back(index::standardizedPath(root));
    }
    return context;
}

bool LibraryViewModelFilter::scanAppendMatchesFilter(const core::MediaAsset& asset,
                                                     const ScanAppendFilterContext& context) const {
    const auto& state = model_.state();
    const auto& id = asset.id();
    for (const auto* set : {&state.projectMaterializedAssetIDs, &state.binMaterializedAssetIDs,
                            &state.rejectMaterializedAssetIDs, &state.smartBinMaterializedAssetIDs}) {
        if (!set->empty() && set->contains(id)) return false;
    }
    if (!state.binnedOriginalPaths.empty() && state.binnedOriginalPaths.contains(id.rawValue())) return false;
    if (context.kind && asset.kind() != *context.kind) return false;
    const auto& path = asset.urlText();
    if (context.folderPath) {
        if (!context.drillDown) {
            if (parentPath(asset) != *context.folderPath) return false;
        } else if (path != *context.folderPath && !path.starts_with(*context.drillPrefix)) {
            return false;
        }
    } else if (context.rootParentPaths && !context.rootParentPaths->contains(parentPath(asset))) {
        return false;
    }
    if (context.excludeProxy) {
        const std::string* base = nullptr;
        for (const auto& candidate : context.proxyBases) {
            if ((path == candidate || startsWithFolder(path, candidate)) && (!base || candidate.size() > base->size()))
                base = &candidate;
        }
        const std::string_view below = base ? std::string_view(path).substr(base->size()) : std::string_view(path);
        if (core::text::lowerKey(below).find("proxy") != std::string::npos) return false;
    }
    return true;
}

} // namespace quillon::app
