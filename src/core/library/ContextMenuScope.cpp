#include "core/library/ContextMenuScope.h"

namespace quillon::core {

bool ContextMenuScope::isGroup(const AssetID& clicked, const std::unordered_set<AssetID>& selected) {
    return selected.size() > 1 && selected.contains(clicked);
}

std::vector<AssetID> ContextMenuScope::targets(const AssetID& clicked, const std::unordered_set<AssetID>& selected,
                                               std::span<const AssetID> gridOrder) {
    if (!isGroup(clicked, selected)) return {clicked};
    std::vector<AssetID> targets;
    std::unordered_set<AssetID> collected;
    for (const AssetID& id : gridOrder)
        if (selected.contains(id) && collected.insert(id).second) targets.push_back(id);
    if (!collected.contains(clicked)) targets.insert(targets.begin(), clicked);
    return targets;
}

} // namespace quillon::core
