#pragma once

#include "core/common/AssetID.h"
#include "core/projects/ClipProject.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// The parent and child relation over a project list. A given id is lower-cased, and so is every parent
// id followed up the tree; project ids, and the parent ids tested by children() and topLevel(), are
// compared as stored. Only live (not deleted) projects take part.
struct ProjectTree {
    // The first live project whose id is exactly `id` (no case folding); null when there is none.
    static const ClipProject* findLive(std::string_view id, const std::vector<ClipProject>& projects);
    // The live projects whose parentID is the id, in input order.
    static std::vector<ClipProject> children(std::string_view id, const std::vector<ClipProject>& projects);
    // The live projects without a live parent, in input order; projects on a cycle of parents are left out.
    static std::vector<ClipProject> topLevel(const std::vector<ClipProject>& projects);
    // The id and the ids of all its live descendants (cycle-safe).
    static std::unordered_set<std::string> idAndDescendants(std::string_view id,
                                                            const std::vector<ClipProject>& projects);
    // A nested smart bin searches only within its parent unless it is set to the whole library.
    static bool evaluatesWithinParent(const ClipProject& project);
    // The top-most live project up the chain of parents (the project itself without a live parent);
    // nothing when no live project has the id.
    static std::optional<ClipProject> castOwningProject(std::string_view id,
                                                        const std::vector<ClipProject>& projects);
    // The nearest project up the chain, itself first, that has a palette.
    static std::optional<ClipProject> paletteOwningProject(std::string_view id,
                                                           const std::vector<ClipProject>& projects);
    // The ids of the children of a parent being deleted, in input order.
    static std::vector<std::string> orphanedChildIDs(std::string_view deletedParentID,
                                                     const std::vector<ClipProject>& projects);
    // The hits in the set, in order, duplicates kept; all hits without a set.
    static std::vector<AssetID>
    restrictToParent(const std::vector<AssetID>& hits,
                     const std::optional<std::unordered_set<AssetID>>& parentMemberIDs);
};

} // namespace quillon::core
