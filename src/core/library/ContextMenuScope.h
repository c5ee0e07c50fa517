#pragma once

#include "core/common/AssetID.h"

#include <span>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// Which clips a command of the per-clip context menu acts on.
struct ContextMenuScope {
    // A right-click on a clip of a selection of several acts on the whole selection.
    static bool isGroup(const AssetID& clicked, const std::unordered_set<AssetID>& selected);
    // The clicked clip alone, or for a group the selected clips in grid order, each once; the clicked
    // clip goes first when the grid order does not list it.
    static std::vector<AssetID> targets(const AssetID& clicked, const std::unordered_set<AssetID>& selected,
                                        std::span<const AssetID> gridOrder);
};

} // namespace quillon::core
