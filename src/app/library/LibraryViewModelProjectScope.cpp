#include "app/library/LibraryViewModelProjectScope.h"

#include "app/library/LibraryViewModel.h"
#include "core/platform/PathKey.h"
#include "core/projects/ProjectMemberResolver.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::app {

namespace {

const core::ClipProject* liveProject(const LibraryState& state, const std::string& id) {
    const auto it = state.projects.find(id);
    return it == state.projects.end() || it->second.deleted ? nullptr : &it->second;
}

} // namespace

std::vector<core::MediaAsset> LibraryViewModelProjectScope::deepPreCacheScope() const {
    const auto& state = model_.state();
    if (state.activeProjectID && state.projects.contains(*state.activeProjectID)) return activeProjectScopeAssets();
    return state.assets;
}

std::vector<core::MediaAsset> LibraryViewModelProjectScope::activeProjectScopeAssets() const {
    const auto& state = model_.state();
    if (!state.activeProjectID || !state.projects.contains(*state.activeProjectID)) return {};
    std::vector<std::string> ids;
    for (const auto& id : orderedSelectedProjectIDs()) appendProjectSubtree(id, ids);
    std::vector<core::MediaAsset> out;
    std::unordered_set<core::AssetID> seen;
    for (const auto& id : ids) {
        const auto* project = liveProject(state, id);
        if (!project) continue;
        const auto clips = project->isSmartBin() ? resolveSmartBin(*project, true) : resolveProject(*project);
        for (const auto& clip : clips)
            if (seen.insert(clip.id()).second) out.push_back(clip);
    }
    return out;
}

std::vector<std::string> LibraryViewModelProjectScope::orderedSelectedProjectIDs() const {
    const auto& state = model_.state();
    if (!state.projectSelection.empty()) return state.projectSelection;
    if (state.activeProjectID) return {*state.activeProjectID};
    return {};
}

void LibraryViewModelProjectScope::appendProjectSubtree(const std::string& id, std::vector<std::string>& ids) const {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return; // a cycle of parents
    ids.push_back(id);
    for (const auto& [childID, child] : model_.state().projects)
        if (!child.deleted && child.parentID == id) appendProjectSubtree(childID, ids);
}

std::vector<core::MediaAsset> LibraryViewModelProjectScope::resolveProject(const core::ClipProject& project) const {
    const auto& state = model_.state();
    core::ProjectMemberResolver::PathMap byPath;
    for (const auto& [id, asset] : state.assetByID) byPath.emplace(core::PathKey::normalize(asset.urlText()), id);
    std::vector<core::MediaAsset> out;
    for (const auto& pin : project.livePins()) {
        const auto id = core::ProjectMemberResolver::resolve(pin, state.assetIDByContentKey, byPath);
        if (!id) continue;
        if (const auto it = state.assetByID.find(*id); it != state.assetByID.end()) out.push_back(it->second);
    }
    return out;
}

std::vector<core::MediaAsset> LibraryViewModelProjectScope::resolveSmartBin(const core::ClipProject& bin,
                                                                           bool applyParentScope) const {
    return smartBinResolver_ ? smartBinResolver_(bin, applyParentScope) : std::vector<core::MediaAsset>{};
}

} // namespace quillon::app
