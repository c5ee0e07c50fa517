#include "core/projects/ProjectSelectionPolicy.h"

#include "core/projects/ProjectTree.h"

#include "core/common/Text.h"
#include "core/common/CanonicalText.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::core {

// The walk of ProjectTree::castOwningProject, without copying projects.
std::string ProjectSelectionPolicy::familyRoot(std::string_view id,
                                               const std::vector<ClipProject>& projects) {
    std::string key = text::lowercased(id);
    std::unordered_set<std::string> visited{key};
    const ClipProject* current = nullptr;
    while (const ClipProject* found = ProjectTree::findLive(key, projects)) {
        current = found;
        if (!found->parentID) break;
        key = text::lowercased(*found->parentID);
        if (!visited.insert(key).second) break;
    }
    return current ? current->id : text::lowercased(id);
}

bool ProjectSelectionPolicy::coSelectable(std::string_view a, std::string_view b,
                                          const std::vector<ClipProject>& projects) {
    const std::string la = text::lowercased(a);
    const std::string lb = text::lowercased(b);
    if (la == lb) return true;
    return familyRoot(la, projects) == familyRoot(lb, projects);
}

std::set<std::string> ProjectSelectionPolicy::coSelectableIDs(std::string_view id,
                                                              const std::vector<ClipProject>& projects) {
    const std::string root = familyRoot(text::lowercased(id), projects);
    std::set<std::string> out;
    for (const ClipProject& p : projects)
        if (!p.deleted && familyRoot(p.id, projects) == root) out.insert(p.id);
    return out;
}

std::vector<std::string> ProjectSelectionPolicy::ordered(const std::set<std::string>& ids,
                                                         const std::vector<std::string>& order) {
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (const std::string& id : order)
        if (ids.contains(id) && taken.insert(id).second) out.push_back(id);
    std::vector<std::string> rest;
    for (const std::string& id : ids)
        if (!taken.contains(id)) rest.push_back(id);
    std::sort(rest.begin(), rest.end(), detail::canonicalLess);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

ProjectSelectionPolicy::Outcome ProjectSelectionPolicy::open(std::string_view id) {
    const std::string x = text::lowercased(id);
    return Outcome{{x}, x, x};
}

ProjectSelectionPolicy::Outcome ProjectSelectionPolicy::toggle(std::string_view id,
                                                               const std::set<std::string>& selected,
                                                               const std::optional<std::string>& primary,
                                                               const std::vector<std::string>& order,
                                                               bool coSelectable) {
    const std::string x = text::lowercased(id);
    if (!primary || !coSelectable) return open(x);
    Outcome out;
    out.selected = selected;
    if (out.selected.erase(x) > 0) {
        if (out.selected.empty()) return Outcome{};
        out.primary = primary;
        if (*primary == x) out.primary = ordered(out.selected, order).back();
        out.anchor = x;
        return out;
    }
    out.selected.insert(x);
    out.selected.insert(*primary);
    out.primary = x;
    out.anchor = x;
    return out;
}

ProjectSelectionPolicy::Outcome ProjectSelectionPolicy::range(std::string_view to,
                                                              const std::optional<std::string>& primary,
                                                              const std::optional<std::string>& anchor,
                                                              const std::vector<std::string>& order,
                                                              const std::set<std::string>& coSelectableIDs) {
    const std::string x = text::lowercased(to);
    if (!primary) return open(x);
    const std::string pivot = anchor ? *anchor : *primary;
    if (!coSelectableIDs.contains(x)) return open(x);
    const auto i = std::find(order.begin(), order.end(), pivot);
    const auto j = std::find(order.begin(), order.end(), x);
    if (i == order.end() || j == order.end()) return open(x);
    const auto lo = std::min(i, j);
    const auto hi = std::max(i, j);
    Outcome out;
    for (auto it = lo; it <= hi; ++it)
        if (coSelectableIDs.contains(*it)) out.selected.insert(*it);
    out.selected.insert(x);
    out.primary = x;
    out.anchor = pivot;
    return out;
}

} // namespace quillon::core
