#pragma once

#include "core/projects/ClipProject.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// How several projects are selected together in the sidebar's project tree: only projects of one family
// (the same root project) may be selected at once. Ids it produces are lower-cased; ids of the sidebar
// order are used as given.
struct ProjectSelectionPolicy {
    struct Outcome {
        std::set<std::string> selected;
        std::optional<std::string> primary; // the active (open) project after the click
        std::optional<std::string> anchor;  // the fixed end of the next Shift-click range
        bool operator==(const Outcome&) const = default;
    };

    // The id of the top-most live project up the chain; the lower-cased id when it names no live project.
    static std::string familyRoot(std::string_view id, const std::vector<ClipProject>& projects);
    // Equal ignoring case, or of one family.
    static bool coSelectable(std::string_view a, std::string_view b,
                             const std::vector<ClipProject>& projects);
    // The ids, as stored, of every live project of the id's family.
    static std::set<std::string> coSelectableIDs(std::string_view id,
                                                 const std::vector<ClipProject>& projects);
    // The ids of `order` that are in the set, then the others sorted as texts.
    static std::vector<std::string> ordered(const std::set<std::string>& ids,
                                            const std::vector<std::string>& order);
    // A plain click: the project alone, primary and anchor.
    static Outcome open(std::string_view id);
    // A Command-click.
    static Outcome toggle(std::string_view id, const std::set<std::string>& selected,
                          const std::optional<std::string>& primary, const std::vector<std::string>& order,
                          bool coSelectable);
    // A Shift-click.
    static Outcome range(std::string_view to, const std::optional<std::string>& primary,
                         const std::optional<std::string>& anchor, const std::vector<std::string>& order,
                         const std::set<std::string>& coSelectableIDs);
};

} // namespace quillon::core
