#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// Which clips a drag or a drop carries, given the clips under the pointer and the multi-selection.
// Generic over any hashable identity.
struct DragDropSelectionPolicy {
    // A drag made only of selected clips carries the whole selection in display order (selected clips
    // not displayed are left out); a drag that includes an unselected clip carries just what was dragged.
    template <class Id>
    static std::vector<Id> resolveTargetIDs(std::span<const Id> dragged, const std::unordered_set<Id>& selected,
                                            std::span<const Id> displayOrder) {
        if (dragged.empty()) return {};
        const auto isSelected = [&](const Id& id) { return selected.contains(id); };
        if (selected.empty() || !std::all_of(dragged.begin(), dragged.end(), isSelected))
            return std::vector<Id>(dragged.begin(), dragged.end());
        std::vector<Id> targets;
        std::copy_if(displayOrder.begin(), displayOrder.end(), std::back_inserter(targets), isSelected);
        return targets;
    }

    // The clips a file drag-out of one clip carries; always includes the dragged clip.
    template <class Id>
    static std::vector<Id> dragOutBatch(const Id& draggedID, const std::unordered_set<Id>& selected,
                                        std::span<const Id> displayOrder) {
        std::vector<Id> batch = resolveTargetIDs(std::span<const Id>(&draggedID, 1), selected, displayOrder);
        if (std::find(batch.begin(), batch.end(), draggedID) == batch.end()) return {draggedID};
        return batch;
    }

    // The batch's file URLs in order; `url` maps an id to std::optional<std::filesystem::path>, and ids
    // without one are dropped.
    template <class Id, class UrlFn>
    static std::vector<std::filesystem::path> dragOutURLs(const Id& draggedID, const std::unordered_set<Id>& selected,
                                                          std::span<const Id> displayOrder, UrlFn&& url) {
        std::vector<std::filesystem::path> urls;
        for (const Id& id : dragOutBatch(draggedID, selected, displayOrder))
            if (std::optional<std::filesystem::path> u = url(id)) urls.push_back(std::move(*u));
        return urls;
    }
};

} // namespace quillon::core
