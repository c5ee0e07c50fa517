#pragma once

#include "core/projects/ClipProject.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The nested rows of the project picker and the words for where a nested bin lives. Ids are matched as
// in ProjectTree. Input order is kept at every level.
struct ProjectPickerTree {
    struct Node {
        ClipProject project;
        std::size_t depth = 0;      // 0 at the top level
        std::vector<Node> children; // live children, in input order

        const std::string& id() const { return project.id; }
        bool isBin() const { return depth > 0; }
        bool operator==(const Node&) const = default;
    };

    // The top-level projects, each with its subtree; a project appears at most once, and projects on a
    // cycle of parents not at all.
    static std::vector<Node> nodes(const std::vector<ClipProject>& projects);
    // Depth-first pre-order over nodes().
    static std::vector<Node> flattened(const std::vector<ClipProject>& projects);
    // The chain of live ancestors, the top-most first and the direct parent last (cycle-safe).
    static std::vector<ClipProject> ancestors(std::string_view id, const std::vector<ClipProject>& projects);
    // "virtual bin in “A ▸ B”" (or "virtual smart bin …") for a nested project; nothing at the top level.
    static std::optional<std::string> scopeCaption(std::string_view id,
                                                   const std::vector<ClipProject>& projects);
    // The name, followed by " — " and the caption when there is one; nothing for an unknown id.
    static std::optional<std::string> scopeLabel(std::string_view id,
                                                 const std::vector<ClipProject>& projects);
};

} // namespace quillon::core
