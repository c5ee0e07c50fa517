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
#include "app/library/PlayerControl.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/palette/ShortcutText.h"
#include "core/timeline/Timebase.h"
#include "index/logging/LogKeyEngine.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/Segment.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

std::string newLowerID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

core::UnixTime now() {
    return std::chrono::time_point_cast<core::UnixTime::duration>(std::chrono::system_clock::now());
}

std::optional<std::string> authorOrNone(const std::string& author) {
    return author.empty() ? std::nullopt : std::optional<std::string>(author);
}

// Runs `write` on the clip's writable index off the main thread; false when the clip has none or it failed.
template <class F> bool writeRouted(LibraryViewModel& model, const core::AssetID& id, F write) {
    const auto routed = model.routing().resolveWriteDatabase(id);
    if (!routed || !routed->db) return false;
    try {
        useRouted(*routed, [&](index::Database& db) { write(db); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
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
            // Only values that landed are stamped and counted as tag uses.
            if (funnel.write(write, targets, projectID, &sink).empty()) continue;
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

namespace {

struct Playhead {
    std::shared_ptr<PlayerControl> player;
    core::AssetID asset;
    std::int64_t tMs = 0;
};

// The selected clip and the active player's time, when a playable clip is up.
std::optional<Playhead> playhead(const LibraryState& state) {
    auto player = state.activePlayer.lock();
    if (!player || !state.selection || !player->isPlayable()) return std::nullopt;
    return Playhead{player, *state.selection, player->currentTimeMs()};
}

std::string timecodeOf(const LibraryState& state, const core::AssetID& asset, std::int64_t tMs) {
    const auto meta = state.videoMetadataByAsset.find(asset);
    return core::Timebase::displayTimecode(tMs, meta == state.videoMetadataByAsset.end() ? std::nullopt
                                                                                         : meta->second.fps);
}

} // namespace

void LibraryViewModelKeyboard::dropMarkerAtPlayhead() {
    const auto& state = model_.state();
    const auto at = playhead(state);
    if (!at) return;
    const auto color = state.lastUsedMarkerColor;
    const sidecar::Marker marker(newLowerID(), at->tMs, 0, std::string(core::toString(color)), std::nullopt,
                                 std::nullopt, authorOrNone(state.markerAuthor), sidecar::LogSource::user,
                                 false, now(), now());
    model_.diagnostics().breadcrumb("marker add " + std::to_string(at->tMs) + "ms");
    const std::string timecode = timecodeOf(state, at->asset, at->tMs);
    model_.tasks().start("dropMarker", [this, marker, asset = at->asset, timecode, color](std::stop_token) {
        const bool stored = writeRouted(
            model_, asset, [&](index::Database& db) { index::DatabaseMarkers(db).addMarker(marker, asset); });
        if (stored) model_.tasks().onMain([&] { raiseFlash(KeyFlash::marker(timecode, color)); });
    });
}

namespace {

// Marker times, or every marker time and segment bound, of the clip in ascending order.
std::vector<std::int64_t> boundaries(LibraryViewModel& model, const core::AssetID& asset, bool withSegments) {
    std::vector<std::int64_t> times;
    const auto routed = model.routing().resolveReadDatabase(asset);
    if (!routed || !routed->db) return times;
    try {
        useRouted(*routed, [&](index::Database& db) {
            for (const auto& marker : index::DatabaseMarkers(db).markers(asset))
                times.push_back(marker.tMs);
            if (!withSegments) return;
            for (const auto& segment : index::DatabaseSegments(db).segments(asset)) {
                times.push_back(segment.tInMs);
                times.push_back(segment.tOutMs);
            }
        });
    } catch (const std::exception&) {
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Seeks to the nearest boundary after (or before) the playhead, while the same clip is selected.
void seekToBoundary(LibraryViewModel& model, const Playhead& at, bool forward, bool withSegments) {
    model.tasks().start("seekToBoundary", [&model, at, forward, withSegments](std::stop_token) {
        const auto times = boundaries(model, at.asset, withSegments);
        std::optional<std::int64_t> target;
        if (forward) {
            const auto it = std::upper_bound(times.begin(), times.end(), at.tMs);
            if (it != times.end()) target = *it;
        } else {
            const auto it = std::lower_bound(times.begin(), times.end(), at.tMs);
            if (it != times.begin()) target = *std::prev(it);
        }
        if (!target) return;
        model.tasks().onMain([&] {
            if (model.state().selection == at.asset && at.player->isPlayable()) at.player->seek(*target);
        });
    });
}

} // namespace

void LibraryViewModelKeyboard::jumpToNextMarker() {
    if (const auto at = playhead(model_.state())) seekToBoundary(model_, *at, true, false);
}

void LibraryViewModelKeyboard::seekToAdjacentSection(bool forward) {
    if (const auto at = playhead(model_.state())) seekToBoundary(model_, *at, forward, true);
}

void LibraryViewModelKeyboard::markSegmentInAtPlayhead() {
    const auto& state = model_.state();
    const auto player = state.activePlayer.lock();
    if (!player || !state.selection) return;
    const auto tMs = player->currentTimeMs();
    const auto asset = *state.selection;
    model_.assign(&LibraryState::pendingSegmentIn, std::optional<LibraryState::SegmentIn>({asset, tMs}),
                  Property::pendingSegmentIn);
    raiseFlash(KeyFlash::line(KeyFlash::Kind::segmentIn, timecodeOf(model_.state(), asset, tMs)));
}

void LibraryViewModelKeyboard::markSegmentOutAtPlayhead() {
    const auto& state = model_.state();
    const auto at = playhead(state);
    if (!at) return;
    if (!state.pendingSegmentIn || state.pendingSegmentIn->asset != at->asset) {
        raiseFlash(KeyFlash::line(KeyFlash::Kind::segmentHint, "Press I first to set an in-point"));
        return;
    }
    const auto in = state.pendingSegmentIn->tMs;
    model_.assign(&LibraryState::pendingSegmentIn, std::nullopt, Property::pendingSegmentIn);
    if (in == at->tMs) {
        raiseFlash(KeyFlash::line(KeyFlash::Kind::segmentHint,
                                  "Zero-length segment \u2014 move the playhead, then press O"));
        return;
    }
    const sidecar::Segment segment(newLowerID(), std::min(in, at->tMs), std::max(in, at->tMs),
                                   std::string(core::toString(state.lastUsedSegmentColor)), std::nullopt,
                                   std::nullopt, authorOrNone(state.markerAuthor), sidecar::LogSource::user,
                                   std::nullopt, std::nullopt, std::nullopt, false, now(), now());
    model_.tasks().start("markSegmentOut", [this, segment, asset = at->asset](std::stop_token) {
        writeRouted(model_, asset,
                    [&](index::Database& db) { index::DatabaseSegments(db).addSegment(segment, asset); });
    });
}

} // namespace quillon::app
