#include "core/projects/ProjectTree.h"

#include "core/common/Text.h"

namespace quillon::core {

namespace {

// Walks up from `id`; `visit` returns true to stop at a project. Returns that project, or the last one
// reached when `keepLast` is set.
template <class Visit>
std::optional<ClipProject> walkUp(std::string_view id, const std::vector<ClipProject>& projects,
                                  bool keepLast, Visit visit) {
    std::string key = text::lowercased(id);
    std::unordered_set<std::string> visited{key};
    const ClipProject* current = nullptr;
    for (;;) {
        const ClipProject* found = ProjectTree::findLive(key, projects);
        if (!found) break;
        current = found;
        if (visit(*found)) return *found;
        if (!found->parentID) break;
        key = text::lowercased(*found->parentID);
        if (!visited.insert(key).second) break;
    }
    if (keepLast && current) return *current;
    return std::nullopt;
}

} // namespace

std::vector<ClipProject> ProjectTree::children(std::string_view id,
                                               const std::vector<ClipProject>& projects) {
    const std::string key = text::lowercased(id);
    std::vector<ClipProject> out;
    for (const ClipProject& p : projects)
        if (!p.deleted && p.parentID && *p.parentID == key) out.push_back(p);
    return out;
}

std::vector<ClipProject> ProjectTree::topLevel(const std::vector<ClipProject>& projects) {
    std::unordered_set<std::string> live;
    for (const ClipProject& p : projects)
        if (!p.deleted) live.insert(p.id);
    std::vector<ClipProject> out;
    for (const ClipProject& p : projects)
        if (!p.deleted && (!p.parentID || !live.contains(*p.parentID))) out.push_back(p);
    return out;
}

std::unordered_set<std::string> ProjectTree::idAndDescendants(std::string_view id,
                                                              const std::vector<ClipProject>& projects) {
    const std::string key = text::lowercased(id);
    std::unordered_set<std::string> result{key};
    std::vector<std::string> frontier{key};
    while (!frontier.empty()) {
        std::vector<std::string> next;
        for (const std::string& parent : frontier)
            for (const ClipProject& p : projects)
                if (!p.deleted && p.parentID && *p.parentID == parent && result.insert(p.id).second)
                    next.push_back(p.id);
        frontier = std::move(next);
    }
    return result;
}

bool ProjectTree::evaluatesWithinParent(const ClipProject& project) {
    return project.parentID.has_value() && project.smartScopeWholeLibrary != true;
}

std::optional<ClipProject> ProjectTree::castOwningProject(std::string_view id,
                                                          const std::vector<ClipProject>& projects) {
    return walkUp(id, projects, true, [](const ClipProject&) { return false; });
}

std::optional<ClipProject> ProjectTree::paletteOwningProject(std::string_view id,
                                                             const std::vector<ClipProject>& projects) {
    return walkUp(id, projects, false, [](const ClipProject& p) { return p.palette.has_value(); });
}

std::vector<std::string> ProjectTree::orphanedChildIDs(std::string_view deletedParentID,
                                                       const std::vector<ClipProject>& projects) {
    const std::string key = text::lowercased(deletedParentID);
    std::vector<std::string> out;
    for (const ClipProject& p : projects)
        if (!p.deleted && p.parentID && *p.parentID == key) out.push_back(p.id);
    return out;
}

std::vector<AssetID>
ProjectTree::restrictToParent(const std::vector<AssetID>& hits,
                              const std::optional<std::unordered_set<AssetID>>& parentMemberIDs) {
    if (!parentMemberIDs) return hits;
    std::vector<AssetID> out;
    for (const AssetID& hit : hits)
        if (parentMemberIDs->contains(hit)) out.push_back(hit);
    return out;
}

const ClipProject* ProjectTree::findLive(std::string_view id, const std::vector<ClipProject>& projects) {
    for (const ClipProject& p : projects)
        if (!p.deleted && p.id == id) return &p;
    return nullptr;
}

} // namespace quillon::core
