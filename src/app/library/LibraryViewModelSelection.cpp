#include "app/library/LibraryViewModelSelection.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"

#include <algorithm>
#include <optional>

namespace quillon::app {

using Property = LibraryViewModel::Property;
using core::AssetID;

std::vector<AssetID> LibraryViewModelSelection::filteredAssetIDs() {
    const auto& assets = model_.filter().filteredAssets();
    std::vector<AssetID> ids;
    ids.reserve(assets.size());
    for (const auto& asset : assets)
        ids.push_back(asset.id());
    return ids;
}

std::vector<AssetID> LibraryViewModelSelection::orderedSelection() {
    const auto& selected = model_.state().selectedAssets;
    std::vector<AssetID> ids;
    if (selected.empty()) return ids;
    for (const auto& asset : model_.filter().filteredAssets())
        if (selected.contains(asset.id())) ids.push_back(asset.id());
    return ids;
}

std::vector<AssetID> LibraryViewModelSelection::selectionTargets(const AssetID& anchor) {
    const auto& selected = model_.state().selectedAssets;
    if (selected.size() > 1 && selected.contains(anchor)) {
        auto ordered = orderedSelection();
        if (!ordered.empty()) return ordered;
    }
    return {anchor};
}

void LibraryViewModelSelection::select(const AssetID& id, SelectionWriteReason reason) {
    model_.mutableState().selectionWriteReason = reason;
    model_.assign(&LibraryState::selection, std::optional<AssetID>(id), Property::selection);
    model_.assign(&LibraryState::selectedAssets, AssetIDSet{id}, Property::selectedAssets);
    model_.assign(&LibraryState::selectionAnchor, std::optional<AssetID>(id), Property::selectionAnchor);
}

void LibraryViewModelSelection::noteContextMenuOpened(const AssetID& id) {
    if (!model_.state().selectedAssets.contains(id)) select(id, SelectionWriteReason::click);
}

void LibraryViewModelSelection::applyStickyReason() {
    auto& state = model_.mutableState();
    if (state.stickySelectionReason) state.selectionWriteReason = *state.stickySelectionReason;
}

void LibraryViewModelSelection::toggleSelect(const AssetID& id) {
    applyStickyReason();
    AssetIDSet selected = model_.state().selectedAssets;
    if (selected.erase(id) > 0) {
        model_.assign(&LibraryState::selectedAssets, std::move(selected), Property::selectedAssets);
        if (model_.state().selection == id) {
            const auto ordered = orderedSelection();
            model_.assign(&LibraryState::selection,
                          ordered.empty() ? std::optional<AssetID>() : std::optional<AssetID>(ordered.back()),
                          Property::selection);
        }
    } else {
        selected.insert(id);
        model_.assign(&LibraryState::selectedAssets, std::move(selected), Property::selectedAssets);
        model_.assign(&LibraryState::selection, std::optional<AssetID>(id), Property::selection);
    }
    model_.assign(&LibraryState::selectionAnchor, std::optional<AssetID>(id), Property::selectionAnchor);
}

void LibraryViewModelSelection::rangeSelect(const AssetID& id) {
    applyStickyReason();
    const auto& state = model_.state();
    const std::optional<AssetID> anchor = state.selectionAnchor ? state.selectionAnchor : state.selection;
    const auto& assets = model_.filter().filteredAssets();
    const auto position = [&](const AssetID& wanted) {
        return std::find_if(assets.begin(), assets.end(), [&](const auto& a) { return a.id() == wanted; });
    };
    const auto a = anchor ? position(*anchor) : assets.end();
    const auto b = a != assets.end() ? position(id) : assets.end();
    if (b == assets.end()) {
        select(id, SelectionWriteReason::click);
        return;
    }
    AssetIDSet range;
    for (auto it = std::min(a, b), last = std::max(a, b); it <= last; ++it)
        range.insert(it->id());
    model_.assign(&LibraryState::selectedAssets, std::move(range), Property::selectedAssets);
    model_.assign(&LibraryState::selection, std::optional<AssetID>(id), Property::selection);
}

void LibraryViewModelSelection::selectAll() {
    const auto& assets = model_.filter().filteredAssets();
    if (assets.empty()) return;
    withStickyReason(SelectionWriteReason::keyboardNavigation, [&] {
        applyStickyReason();
        AssetIDSet all;
        all.reserve(assets.size());
        for (const auto& asset : assets)
            all.insert(asset.id());
        const auto& primary = model_.state().selection;
        const bool primaryShown = primary && all.contains(*primary);
        const AssetID first = assets.front().id();
        model_.assign(&LibraryState::selectedAssets, std::move(all), Property::selectedAssets);
        if (primaryShown) return;
        model_.assign(&LibraryState::selection, std::optional<AssetID>(first), Property::selection);
        model_.assign(&LibraryState::selectionAnchor, std::optional<AssetID>(first), Property::selectionAnchor);
    });
}

void LibraryViewModelSelection::revealSelection() {
    if (model_.state().selection) model_.bump(&LibraryState::gridScrollTick, Property::gridScrollTick);
}

std::optional<double> LibraryViewModelSelection::gridClickFraction(std::optional<int> hoverFrameIndex,
                                                                   int frameCount) const {
    switch (model_.state().gridClickSeek) {
    case GridClickSeek::hovered:
        if (!hoverFrameIndex || frameCount < 2) return std::nullopt;
        return static_cast<double>(*hoverFrameIndex) / (frameCount - 1);
    case GridClickSeek::start: return 0.0;
    case GridClickSeek::fixedPercent: return std::clamp(model_.state().gridClickSeekPercent, 0.0, 1.0);
    }
    return std::nullopt;
}

void LibraryViewModelSelection::withStickyReason(SelectionWriteReason reason, const std::function<void()>& body) {
    auto& sticky = model_.mutableState().stickySelectionReason;
    const auto saved = sticky;
    sticky = reason;
    body();
    model_.mutableState().stickySelectionReason = saved;
}

} // namespace quillon::app
