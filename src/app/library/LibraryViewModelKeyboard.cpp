#include "app/library/LibraryViewModelKeyboard.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelEditorial.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/LibraryViewModelSubjectWrites.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/palette/ShortcutText.h"
#include "index/logging/LogKeyEngine.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

core::UnixTime now() {
    return std::chrono::time_point_cast<core::UnixTime::duration>(std::chrono::system_clock::now());
}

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
            raiseFlash(KeyFlash::miss(label, model_.projects().resolvedPalette(model_.state().activeProjectID).name));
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

LibraryTasks::Handle LibraryViewModelKeyboard::applyProfileCommandDigit(int digit, std::optional<core::AssetID> anchor) {
    if (digit < 1 || digit > 9) return {};
    const auto& state = model_.state();
    if (!anchor) anchor = state.selection;
    if (!anchor) return {};
    const std::string key = std::to_string(digit);
    const std::string label = "\u2318" + key;
    const auto palette = model_.projects().resolvedPalette(state.activeProjectID);
    std::vector<index::LogKeyEngine::FieldChange> changes;
    if (const auto binding = palette.binding(core::ModifierLayer::command, key))
        changes = index::LogKeyEngine(palette).writes(*binding, {});
    if (changes.empty()) {
        raiseFlash(KeyFlash::miss(label, palette.name));
        return {};
    }
    const bool needsProject = std::any_of(changes.begin(), changes.end(), [](const auto& change) {
        return change.def.target == core::FieldTarget::logField && !change.def.standardProperty;
    });
    if (needsProject && !model_.locations().requireActiveProject(LibraryViewModelFieldWrites::kProjectReason)) return {};
    const auto targets = model_.selection().selectionTargets(*anchor);
    const auto projectID = state.activeProjectID;
    auto funnel = model_.fieldWrites().fieldWriteFunnel();
    return model_.tasks().start("applyProfileCommandDigit", [this, digit, label, changes, targets, projectID,
                                                             funnel = std::move(funnel)](std::stop_token) {
        index::SubjectAutoLinkSink sink;
        std::vector<std::string> texts;
        bool landedAny = false;
        for (const auto& change : changes) {
            const index::FieldWrite write{change.def, change.value, sidecar::LogSource::user, true};
            const bool landed = !funnel.write(write, targets, projectID, &sink).empty();
            model_.subjectWrites().handleSubjectFieldWrite(write, targets);
            // Only values that landed are stamped and counted as tag uses.
            if (!landed) continue;
            landedAny = true;
            if (const auto* text = change.value.scalarText(); text && !text->empty()) texts.push_back(*text);
            if (const auto* items = change.value.listValues()) texts.insert(texts.end(), items->begin(), items->end());
        }
        for (const auto& id : targets)
            model_.fieldWrites().refreshLoggedStatus(id);
        model_.tasks().onMain([&] {
            const auto at = now();
            for (const auto& text : texts)
                model_.tagVocabulary().registerTag(text, at);
            if (landedAny)
                raiseFlash(KeyFlash::stamp(digit, texts));
            else
                raiseFlash(KeyFlash::line(KeyFlash::Kind::blocked, core::shortcutText(label) + " \u2014 not saved"));
            model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
            // The targets' sidecars are written at once, not after the quiet period.
            model_.sidecarWriteThrough().perform(targets);
        });
    });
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

LibraryTasks::Handle LibraryViewModelKeyboard::setRatingAndAdvance(std::optional<std::int64_t> rating,
                                                                  const core::AssetID& id) {
    auto ratings = model_.state().ratingByAsset;
    if (rating)
        ratings[id] = *rating;
    else
        ratings.erase(id);
    model_.assign(&LibraryState::ratingByAsset, std::move(ratings), Property::ratingByAsset);
    auto handle = model_.tasks().start(
        "setRating", [this, rating, id](std::stop_token) { model_.editorial().setRating(rating, id); });
    selectRelative(1, SelectionWriteReason::keyboardNavigation);
    return handle;
}

} // namespace quillon::app
