#include "app/library/LibraryViewModelProjects.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/shell/Diagnostics.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/platform/PathKey.h"
#include "core/projects/ProjectRecall.h"
#include "core/projects/ProjectTree.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace quillon::app {

namespace fs = std::filesystem;
using Property = LibraryViewModel::Property;

const core::ClipProject* LibraryViewModelProjects::project(const std::string& id) const {
    const auto& projects = model_.state().projects;
    const auto it = projects.find(id);
    return it != projects.end() && !it->second.deleted ? &it->second : nullptr;
}

std::vector<core::ClipProject> LibraryViewModelProjects::projectList() const {
    std::vector<core::ClipProject> list;
    for (const auto& [id, project] : model_.state().projects) list.push_back(project);
    return list;
}

std::int64_t LibraryViewModelProjects::projectUnresolvedCount(const std::string& id) const {
    const core::ClipProject* p = project(id);
    if (!p) return 0;
    const auto& state = model_.state();
    std::int64_t count = 0;
    for (const auto& member : p->isSmartBin() ? p->livePins() : p->liveMembers()) {
        std::optional<core::AssetID> resolved;
        if (member.assetContentKey) {
            const auto byKey = state.assetIDByContentKey.find(*member.assetContentKey);
            if (byKey != state.assetIDByContentKey.end()) resolved = byKey->second;
        }
        if (!resolved && !member.pathHint.empty() && state.assetByID.contains(core::AssetID(member.pathHint)))
            resolved = core::AssetID(member.pathHint);
        if (!resolved || state.offlineAssetIDs.contains(*resolved)) ++count;
    }
    return count;
}

core::ProjectPresenceSummary LibraryViewModelProjects::projectPresenceSummary(const std::string& id) const {
    if (!project(id)) return {};
    const auto& recorded = model_.state().projectPresenceByID;
    const auto it = recorded.find(id);
    return it != recorded.end() ? it->second : core::ProjectPresenceSummary{};
}

core::ProjectRollup LibraryViewModelProjects::projectRollup(const std::string& id) const {
    return core::ProjectRollupPolicy::rollup(id, projectList(), model_.state().smartBinCounts, {});
}

std::vector<core::ClipProject> LibraryViewModelProjects::coSelectedProjects() const {
    const auto& selection = model_.state().projectSelection;
    std::vector<core::ClipProject> out;
    if (selection.size() < 2) return out;
    for (std::size_t i = 1; i < selection.size(); ++i)
        if (const core::ClipProject* p = project(selection[i])) out.push_back(*p);
    return out;
}

void LibraryViewModelProjects::clearCoSelectedProjects() {
    const auto& state = model_.state();
    if (!state.activeProjectID || state.projectSelection.size() < 2) return;
    model_.assign(&LibraryState::projectSelection, std::vector<std::string>{*state.activeProjectID},
                  Property::projectSelection);
    model_.filter().invalidateFilter("clearCoSelectedProjects()");
}

void LibraryViewModelProjects::openProject(const std::string& id) {
    if (!project(id)) return;
    model_.assign(&LibraryState::projectSelection, std::vector<std::string>{id}, Property::projectSelection);
    model_.assign(&LibraryState::activeProjectID, std::optional<std::string>(id), Property::activeProjectID);
    model_.filter().invalidateFilter("openProject(_:)");
}

std::optional<fs::path> LibraryViewModelProjects::projectOriginURL(const std::string& id) const {
    const auto& homes = model_.state().projectHomeByID;
    const auto it = homes.find(id);
    if (it == homes.end()) return std::nullopt;
    return it->second.root;
}

bool LibraryViewModelProjects::projectOriginIsLoaded(const std::string& id) const {
    const auto origin = projectOriginURL(id);
    if (!origin) return true;
    return core::ProjectRecall::isCovered(fs::path(core::pathKey(*origin)), [&] {
        std::vector<fs::path> roots;
        for (const auto& root : model_.state().roots) roots.emplace_back(core::pathKey(root));
        return roots;
    }());
}

std::optional<std::string> LibraryViewModelProjects::projectOriginBadge(const std::string& id) const {
    const auto& homes = model_.state().projectHomeByID;
    const auto it = homes.find(id);
    if (it == homes.end()) return std::nullopt;
    if (it->second.kind == core::ProjectHome::Kind::volume && projectOriginIsLoaded(id)) {
        std::set<std::string> origins;
        for (const auto& [projectID, home] : homes)
            if (project(projectID)) origins.insert(home.storageKey());
        if (origins.size() <= 1) return std::nullopt;
    }
    return it->second.displayName();
}

LibraryTasks::Handle LibraryViewModelProjects::openProjectLibrary(const std::string& id) {
    const auto origin = projectOriginURL(id);
    std::error_code ec;
    if (!origin || !fs::is_directory(*origin, ec) || projectOriginIsLoaded(id))
        return model_.tasks().start("openProjectLibrary", [](std::stop_token) {});
    auto roots = model_.state().roots;
    roots.push_back(*origin);
    return model_.opening().loadRoots(roots, id);
}

std::int64_t LibraryViewModelProjects::activeProjectCastCount() const {
    const auto& active = model_.state().activeProjectID;
    if (!active) return 0;
    const auto owner = core::ProjectTree::castOwningProject(*active, projectList());
    if (!owner || !owner->subjects) return 0;
    return std::count_if(owner->subjects->begin(), owner->subjects->end(),
                         [](const core::ProjectSubject& subject) { return !subject.deleted; });
}

bool LibraryViewModelProjects::activeProjectHasOwnPalette() const {
    const auto& active = model_.state().activeProjectID;
    const core::ClipProject* p = active ? project(*active) : nullptr;
    return p && p->palette.has_value();
}

bool LibraryViewModelProjects::activeProjectPaletteIsInherited() const {
    const auto& active = model_.state().activeProjectID;
    if (!active || activeProjectHasOwnPalette()) return false;
    const auto owner = core::ProjectTree::paletteOwningProject(*active, projectList());
    return owner && owner->id != *active;
}

std::optional<std::string> LibraryViewModelProjects::activeProjectPaletteSourceName() const {
    if (!activeProjectPaletteIsInherited()) return std::nullopt;
    return core::ProjectTree::paletteOwningProject(*model_.state().activeProjectID, projectList())->name;
}

std::optional<std::string> LibraryViewModelProjects::activeProjectPaletteName() const {
    const auto& active = model_.state().activeProjectID;
    if (!active) return std::nullopt;
    return resolvedPalette(active).name;
}

core::LogSelectorProfile LibraryViewModelProjects::resolvedPalette(const std::optional<std::string>& projectID) const {
    if (projectID)
        if (const auto owner = core::ProjectTree::paletteOwningProject(*projectID, projectList()); owner && owner->palette)
            return *owner->palette;
    return activeLogProfile();
}

core::LogSelectorProfile LibraryViewModelProjects::activeLogProfile() const {
    const auto& state = model_.state();
    for (const auto& profile : state.logProfiles)
        if (profile.id == state.activeLogProfileID) return profile;
    return core::DefaultLogSelectorProfiles::byID(state.activeLogProfileID);
}

void LibraryViewModelProjects::switchActiveLogProfileByUser(const std::string& profileID) {
    model_.preferences().setActiveLogProfile(profileID);
}

void LibraryViewModelProjects::attachPalette(const std::string& templateID, const std::string& projectID) {
    std::optional<core::LogSelectorProfile> palette;
    for (const auto& profile : model_.state().logProfiles)
        if (!palette && profile.id == templateID) palette = profile;
    for (auto& builtin : core::DefaultLogSelectorProfiles::all())
        if (!palette && builtin.id == templateID) palette = std::move(builtin);
    if (!palette) return;
    mutateProject(projectID, true, [&](core::ClipProject& project) { project.palette = *palette; });
}

void LibraryViewModelProjects::mutateProject(const std::string& id, bool bumpScalarClock,
                                             const std::function<void(core::ClipProject&)>& change) {
    auto& projects = model_.mutableState().projects;
    const auto it = projects.find(id);
    if (it == projects.end()) return;
    const core::ClipProject before = it->second;
    change(it->second);
    if (bumpScalarClock) {
        const auto now = core::unixTime(core::unixSeconds());
        it->second.fieldClocks = core::ClipProject::stampedFieldClocks(before, it->second, now);
        it->second.updatedAt = now;
    }
    model_.bump(&LibraryState::projectsRevision, Property::projectsRevision);
    model_.filter().invalidateFilter("mutateProject(_:bumpScalarClock:_:)");
    model_.projectSync().scheduleProjectWrite(id);
}

std::int64_t LibraryViewModelProjects::digestStalenessCount(const std::string&, const core::ProjectAIDigest&) const {
    // Reasoning times per project are not recorded in the index yet, so no clip counts as newer.
    return 0;
}

void LibraryViewModelProjects::startProjectDigest(const std::string& id) {
    if (model_.state().projectDigestRunningID) return;
    const core::ClipProject* p = project(id);
    if (!p) return;
    model_.assign(&LibraryState::projectDigestRunningID, std::optional<std::string>(id), Property::projectDigestRunningID);
    model_.diagnostics().breadcrumb("── PROJECT DIGEST ── start " + id.substr(0, 8));
    model_.tasks().start("projectDigest", [this, id, project = *p, runner = digestRunner_](std::stop_token) {
        std::optional<core::ProjectAIDigest> digest;
        try {
            if (runner) digest = runner(project);
        } catch (...) {
            digest.reset();
        }
        model_.tasks().onMain([&] {
            if (digest)
                mutateProject(id, true, [&](core::ClipProject& changed) {
                    if (!changed.brief) changed.brief = core::ProjectBrief{};
                    changed.brief->aiDigest = *digest;
                });
            model_.assign(&LibraryState::projectDigestRunningID, std::optional<std::string>(), Property::projectDigestRunningID);
        });
    });
}

} // namespace quillon::app
