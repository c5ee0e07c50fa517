#include "core/projects/ProjectPickerTree.h"

#include "core/projects/ProjectTree.h"
#include "core/common/Text.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::core {

namespace {

std::optional<ProjectPickerTree::Node> build(const ClipProject& project, std::size_t depth,
                                             const std::vector<ClipProject>& projects,
                                             std::unordered_set<std::string>& visited) {
    if (!visited.insert(project.id).second) return std::nullopt;
    ProjectPickerTree::Node node{project, depth, {}};
    const std::string key = text::lowercased(project.id);
    for (const ClipProject& p : projects) {
        if (p.deleted || !p.parentID || *p.parentID != key) continue;
        if (auto child = build(p, depth + 1, projects, visited)) node.children.push_back(std::move(*child));
    }
    return node;
}

void flatten(const ProjectPickerTree::Node& node, std::vector<ProjectPickerTree::Node>& out) {
    out.push_back(node);
    for (const auto& child : node.children)
        flatten(child, out);
}

} // namespace

std::vector<ProjectPickerTree::Node> ProjectPickerTree::nodes(const std::vector<ClipProject>& projects) {
    std::unordered_set<std::string> visited;
    std::vector<Node> roots;
    for (const ClipProject& top : ProjectTree::topLevel(projects))
        if (auto node = build(top, 0, projects, visited)) roots.push_back(std::move(*node));
    return roots;
}

std::vector<ProjectPickerTree::Node> ProjectPickerTree::flattened(const std::vector<ClipProject>& projects) {
    std::vector<Node> out;
    for (const Node& root : nodes(projects))
        flatten(root, out);
    return out;
}

std::vector<ClipProject> ProjectPickerTree::ancestors(std::string_view id,
                                                      const std::vector<ClipProject>& projects) {
    const std::string start = text::lowercased(id);
    std::unordered_set<std::string> visited{start};
    const ClipProject* current = ProjectTree::findLive(start, projects);
    if (!current || !current->parentID) return {};
    std::string key = text::lowercased(*current->parentID);
    if (!visited.insert(key).second) return {};
    std::vector<ClipProject> chain;
    for (;;) {
        const ClipProject* parent = ProjectTree::findLive(key, projects);
        if (!parent) break;
        chain.push_back(*parent);
        if (!parent->parentID) break;
        key = text::lowercased(*parent->parentID);
        if (!visited.insert(key).second) break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::optional<std::string> ProjectPickerTree::scopeCaption(std::string_view id,
                                                           const std::vector<ClipProject>& projects) {
    const auto chain = ancestors(id, projects);
    if (chain.empty()) return std::nullopt;
    const ClipProject* self = ProjectTree::findLive(text::lowercased(id), projects);
    const bool smart = self && self->smartQuery.has_value();
    std::string caption = smart ? "virtual smart bin in \u201C" : "virtual bin in \u201C";
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) caption += " \u25B8 ";
        caption += chain[i].name;
    }
    caption += "\u201D";
    return caption;
}

std::optional<std::string> ProjectPickerTree::scopeLabel(std::string_view id,
                                                         const std::vector<ClipProject>& projects) {
    const ClipProject* self = ProjectTree::findLive(text::lowercased(id), projects);
    if (!self) return std::nullopt;
    if (auto caption = scopeCaption(id, projects)) return self->name + " \u2014 " + *caption;
    return self->name;
}

} // namespace quillon::core
