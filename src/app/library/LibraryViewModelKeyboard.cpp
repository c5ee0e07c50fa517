#include "app/library/LibraryViewModelKeyboard.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/shell/Diagnostics.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <algorithm>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

} // namespace

void LibraryViewModelKeyboard::raiseFlash(KeyFlash flash) {
    auto& state = model_.mutableState();
    state.keyFlashSeq += 1;
    model_.assign(&LibraryState::keyFlash,
                  std::optional<ShownKeyFlash>(ShownKeyFlash{std::move(flash), state.keyFlashSeq}),
                  Property::keyFlash);
}

void LibraryViewModelKeyboard::clearFlash(std::int64_t seq) {
    const auto& shown = model_.state().keyFlash;
    if (shown && shown->seq == seq) model_.assign(&LibraryState::keyFlash, std::nullopt, Property::keyFlash);
}

void LibraryViewModelKeyboard::recordPaletteKey(const std::string& label,
                                                const core::PaletteKeyGate::Decision& decision) {
    const auto emission = journal_.record(label, decision);
    if (emission.flash) {
        if (decision.refusal == core::PaletteKeyGate::Refusal::noBindingInProfile)
            raiseFlash(KeyFlash::miss(label, resolvedPalette(model_.state().activeProjectID).name));
        else
            raiseFlash(KeyFlash::line(KeyFlash::Kind::blocked, *emission.flash));
    }
    auto& state = model_.mutableState();
    if (emission.breadcrumb) {
        model_.diagnostics().breadcrumb(*emission.breadcrumb);
        state.lastPaletteKeyOutcome = *emission.breadcrumb;
    }
    if (decision.isFire()) state.lastPaletteKeyOutcome = "palette key " + label + " \u2014 fired";
}

core::LogSelectorProfile LibraryViewModelKeyboard::activeLogProfile() const {
    const auto& state = model_.state();
    for (const auto& profile : state.logProfiles)
        if (profile.id == state.activeLogProfileID) return profile;
    return core::DefaultLogSelectorProfiles::byID(state.activeLogProfileID);
}

core::LogSelectorProfile
LibraryViewModelKeyboard::resolvedPalette(const std::optional<std::string>& projectID) const {
    const auto& projects = model_.state().projects;
    std::set<std::string> seen;
    for (auto id = projectID; id && seen.insert(*id).second;) {
        const auto it = projects.find(*id);
        if (it == projects.end()) break;
        if (it->second.palette) return *it->second.palette;
        id = it->second.parentID;
    }
    return activeLogProfile();
}

std::optional<core::AssetID> LibraryViewModelKeyboard::selectRelative(int offset,
                                                                      SelectionWriteReason reason) {
    const auto& filtered = model_.filter().filteredAssets();
    const auto& state = model_.state();
    const bool withinSelection = state.selectedAssets.size() >= 2;
    std::vector<core::AssetID> order;
    for (const auto& asset : filtered)
        if (!withinSelection || state.selectedAssets.contains(asset.id())) order.push_back(asset.id());
    if (order.empty()) return std::nullopt;
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    const auto at = state.selection ? std::find(order.begin(), order.end(), *state.selection) : order.end();
    std::ptrdiff_t next = offset > 0 ? 0 : n - 1;
    if (at != order.end()) next = (((at - order.begin()) + offset) % n + n) % n;
    const core::AssetID chosen = order[static_cast<std::size_t>(next)];
    model_.mutableState().selectionWriteReason = reason;
    model_.assign(&LibraryState::selection, std::optional<core::AssetID>(chosen), Property::selection);
    if (!withinSelection) {
        model_.assign(&LibraryState::selectedAssets, AssetIDSet{chosen}, Property::selectedAssets);
        model_.assign(&LibraryState::selectionAnchor, std::optional<core::AssetID>(chosen),
                      Property::selectionAnchor);
    }
    return chosen;
}

void LibraryViewModelKeyboard::setRating(std::optional<std::int64_t> rating, const core::AssetID& id) {
    model_.tasks().start("setRating", [this, rating, id](std::stop_token) {
        const bool stored = writeRouted(model_.routing(), id, [&](index::Database& db) {
            index::DatabaseNativeFields(db).setRating(rating, sidecar::LogSource::user, true, id);
        });
        if (!stored) return;
        model_.tasks().onMain([&] {
            auto ratings = model_.state().ratingByAsset;
            if (rating)
                ratings[id] = *rating;
            else
                ratings.erase(id);
            model_.assign(&LibraryState::ratingByAsset, std::move(ratings), Property::ratingByAsset);
        });
    });
}

void LibraryViewModelKeyboard::setRatingAndAdvance(std::optional<std::int64_t> rating,
                                                   const core::AssetID& id) {
    setRating(rating, id);
    selectRelative(1, SelectionWriteReason::keyboardNavigation);
}

} // namespace quillon::app
