#pragma once

#include "app/library/LibraryTypes.h"
#include "core/common/AssetID.h"

#include <functional>
#include <optional>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The selection operations of the grid: one clip, command-click toggling, shift-click ranges and
// select-all, measured in the grid's order of the filtered clips.
class LibraryViewModelSelection {
public:
    explicit LibraryViewModelSelection(LibraryViewModel& model) : model_(model) {}

    // The ids of the filtered clips in grid order.
    std::vector<core::AssetID> filteredAssetIDs();
    // The selected clips the grid shows, in grid order.
    std::vector<core::AssetID> orderedSelection();
    // The clips a command on `anchor` acts on: the selected clips in grid order when the anchor is one of
    // two or more selected, else the anchor alone.
    std::vector<core::AssetID> selectionTargets(const core::AssetID& anchor);

    // Makes `id` the primary clip, the whole selection and the anchor, recording `reason`.
    void select(const core::AssetID& id, SelectionWriteReason reason);
    // Adds the clip to the selection (and makes it primary) or removes it; the anchor becomes the clip.
    void toggleSelect(const core::AssetID& id);
    // A context menu opened on `id`: an unselected clip is selected as by a click; a selected one
    // leaves the selection alone.
    void noteContextMenuOpened(const core::AssetID& id);
    // Selects the grid's range from the anchor (else the primary clip) to `id`; the anchor stays. With
    // no anchor shown, a plain selection of `id`.
    void rangeSelect(const core::AssetID& id);
    // Every filtered clip; the primary clip stays when shown, else the first clip becomes primary and
    // anchor. Nothing for an empty grid.
    void selectAll();

    // Asks the views to bring the primary clip into view; nothing without one.
    void revealSelection();

    // Where a click on a cell opens its clip, by the grid-click setting: the hovered frame's share of
    // the filmstrip (none without a frame or with fewer than 2 frames), the start, or the fixed share.
    std::optional<double> gridClickFraction(std::optional<int> hoverFrameIndex, int frameCount) const;

    // Runs `body` with the sticky selection reason set to `reason`, restoring the previous one after.
    void withStickyReason(SelectionWriteReason reason, const std::function<void()>& body);

private:
    // Records the sticky reason, when one is set, as the reason of the write about to happen.
    void applyStickyReason();

    LibraryViewModel& model_;
};

} // namespace quillon::app
