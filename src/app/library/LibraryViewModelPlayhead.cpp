#include "app/library/LibraryViewModelPlayhead.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelManifests.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/PlayerControl.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/common/Rounding.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/timeline/ClipSections.h"
#include "core/timeline/MarkerInteraction.h"
#include "core/timeline/Timebase.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;
using core::AssetID;

core::UnixTime now() {
    return core::UnixTime(std::chrono::system_clock::now());
}

std::string fileName(const AssetID& id) {
    return std::filesystem::path(id.rawValue()).filename().string();
}

std::optional<std::string> authorOf(const std::string& markerAuthor) {
    auto author = core::text::trimmed(markerAuthor);
    return author.empty() ? std::nullopt : std::optional<std::string>(std::move(author));
}

// The selected clip and the active player, when the player has a playable clip.
struct AtPlayhead {
    std::shared_ptr<PlayerControl> player;
    AssetID asset;
    std::int64_t tMs = 0;
};

std::optional<AtPlayhead> atPlayhead(const LibraryState& state) {
    auto player = state.activePlayer.lock();
    if (!player || !state.selection || !player->isPlayable()) return std::nullopt;
    const auto tMs = LibraryViewModelPlayhead::playheadMs(player->currentTimeSeconds());
    return AtPlayhead{std::move(player), *state.selection, tMs};
}

std::string timecodeOf(const LibraryState& state, const AssetID& asset, std::int64_t tMs) {
    const auto meta = state.videoMetadataByAsset.find(asset);
    return core::Timebase::displayTimecode(tMs, meta == state.videoMetadataByAsset.end() ? std::nullopt
                                                                                         : meta->second.fps);
}

// Runs `read` on the index that holds the clip, closing a handle opened for it; false when none can be
// reached.
template <class F> bool readRouted(LibraryViewModelRouting& routing, const AssetID& id, F read) {
    const auto routed = routing.resolveReadDatabase(id);
    if (!routed || !routed->db) return false;
    useRouted(*routed, [&](index::Database& db) { read(db); });
    return true;
}

// The clip's live list from the index that holds it: none when no index can be reached, empty when
// the read failed.
template <class T, class F>
std::optional<std::vector<T>> readLiveList(LibraryViewModelRouting& routing, const AssetID& id, F read) {
    std::vector<T> items;
    try {
        if (!readRouted(routing, id, [&](index::Database& db) { items = read(db); })) return std::nullopt;
    } catch (const std::exception&) {
        items.clear();
    }
    return items;
}

} // namespace

std::int64_t LibraryViewModelPlayhead::playheadMs(double seconds) {
    return std::max<std::int64_t>(0, core::detail::roundHalfAwaySaturating(seconds * 1000));
}

void LibraryViewModelPlayhead::refuse(const std::string& line, const std::string& flash) {
    model_.diagnostics().breadcrumb(line);
    model_.keyboard().raiseFlash(KeyFlash::line(KeyFlash::Kind::blocked, flash));
}

// MARK: Markers

LibraryTasks::Handle LibraryViewModelPlayhead::dropMarkerAtPlayhead() {
    const auto& state = model_.state();
    const auto at = atPlayhead(state);
    if (!at) return {};
    const auto stamp = now();
    const sidecar::Marker marker(core::Uuid::random().toLowercaseString(), at->tMs, 0,
                                 std::string(core::toString(state.lastUsedMarkerColor)), std::nullopt,
                                 std::nullopt, authorOf(state.markerAuthor), sidecar::LogSource::user, false,
                                 stamp, stamp);
    const std::string timecode = timecodeOf(state, at->asset, at->tMs);
    model_.diagnostics().breadcrumb("marker add @" + std::to_string(at->tMs) + "ms \u2014 " +
                                    fileName(at->asset));
    return model_.tasks().start("dropMarker", [this, marker, asset = at->asset, timecode](std::stop_token) {
        const bool stored = writeRouted(model_.routing(), asset, [&](index::Database& db) {
            index::DatabaseMarkers(db).addMarker(marker, asset);
        });
        const bool stillOnClip = model_.tasks().onMain([&] {
            if (!stored) {
                refuse("marker add REFUSED (no writable index for its volume) \u2014 " + fileName(asset),
                       "Marker not saved \u2014 no writable index for this clip's volume");
                return false;
            }
            model_.keyboard().raiseFlash(KeyFlash::marker(timecode, model_.state().lastUsedMarkerColor));
            return model_.state().selection == asset;
        });
        if (!stored) return;
        loadMarkers(asset);
        model_.tasks().onMain([&] {
            model_.bump(&LibraryState::markersRevision, Property::markersRevision);
            const auto& pending = model_.state().pendingEditMarkerID;
            if (stillOnClip &&
                core::MarkerAutoOpenPolicy::mayClaim(
                    pending ? std::optional<std::string_view>(*pending) : std::nullopt, marker.id))
                model_.assign(&LibraryState::pendingEditMarkerID, std::optional<std::string>(marker.id),
                              Property::pendingEditMarkerID);
            model_.sidecarWriteThrough().mark(asset, core::SidecarCarrier::jsonAndXMP);
            model_.manifests().scheduleFolderManifestExport();
        });
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::updateMarker(sidecar::Marker marker, const AssetID& id) {
    marker.updatedAt = now();
    if (const auto color = core::markerColorFromString(marker.color))
        model_.preferences().set(&LibraryState::lastUsedMarkerColor, *color);
    return model_.tasks().start("updateMarker", [this, marker, id](std::stop_token) {
        bool applied = false;
        writeRouted(model_.routing(), id, [&](index::Database& db) {
            applied = index::DatabaseMarkers(db).updateMarker(marker, id);
        });
        if (applied) return finishMutation(id, true);
        model_.tasks().onMain([&] {
            refuse("marker edit REFUSED (no writable index for its volume, or a newer edit won) \u2014 " +
                       fileName(id),
                   "Marker edit not saved \u2014 no writable index for this clip's volume");
        });
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::retimeMarker(const std::string& markerID, std::int64_t tMs,
                                                            const AssetID& id) {
    const auto& markers = model_.state().markersByAsset;
    const auto list = markers.find(id);
    if (list == markers.end()) return {};
    const auto it = std::find_if(list->second.begin(), list->second.end(),
                                 [&](const sidecar::Marker& m) { return m.id == markerID; });
    if (it == list->second.end()) return {};
    auto moved = *it;
    moved.tMs = std::max<std::int64_t>(0, tMs);
    return updateMarker(std::move(moved), id);
}

LibraryTasks::Handle LibraryViewModelPlayhead::deleteMarker(const std::string& markerID, const AssetID& id) {
    model_.diagnostics().breadcrumb("marker delete " + markerID.substr(0, 8) + " \u2014 " + fileName(id));
    return model_.tasks().start("deleteMarker", [this, markerID, id](std::stop_token) {
        writeRouted(model_.routing(), id,
                    [&](index::Database& db) { index::DatabaseMarkers(db).deleteMarker(markerID, id); });
        finishMutation(id, true);
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::refreshMarkers(const AssetID& id) {
    return model_.tasks().start("refreshMarkers", [this, id](std::stop_token) { loadMarkers(id); });
}

void LibraryViewModelPlayhead::finishMutation(const AssetID& id, bool markers) {
    markers ? loadMarkers(id) : loadSegments(id);
    model_.tasks().onMain([&] {
        if (markers)
            model_.bump(&LibraryState::markersRevision, Property::markersRevision);
        else
            model_.bump(&LibraryState::segmentsRevision, Property::segmentsRevision);
        model_.sidecarWriteThrough().mark(id, core::SidecarCarrier::jsonAndXMP);
        model_.manifests().scheduleFolderManifestExport();
    });
}

void LibraryViewModelPlayhead::loadMarkers(const AssetID& id) {
    auto markers = readLiveList<sidecar::Marker>(
        model_.routing(), id, [&](index::Database& db) { return index::DatabaseMarkers(db).markers(id); });
    // The authors offered by the editors come from the primary index.
    const auto primary = model_.tasks().onMain([&] { return model_.state().database; });
    std::optional<std::vector<std::string>> authors;
    if (primary) {
        std::set<std::string> joined;
        for (auto* read :
             {+[](index::Database& db) { return index::DatabaseMarkers(db).markerAuthors(); },
              +[](index::Database& db) { return index::DatabaseSegments(db).segmentAuthors(); }}) {
            try {
                for (auto& author : read(*primary))
                    joined.insert(std::move(author));
            } catch (const std::exception&) {
            }
        }
        authors.emplace(joined.begin(), joined.end());
    }
    model_.tasks().onMain([&] {
        if (markers) {
            auto all = model_.state().markersByAsset;
            all[id] = std::move(*markers);
            model_.assign(&LibraryState::markersByAsset, std::move(all), Property::markersByAsset);
        }
        if (authors)
            model_.assign(&LibraryState::markerAuthorSuggestions, std::move(*authors),
                          Property::markerAuthorSuggestions);
    });
}

// MARK: Segments

void LibraryViewModelPlayhead::markSegmentInAtPlayhead() {
    const auto at = atPlayhead(model_.state());
    if (!at) return;
    model_.assign(&LibraryState::pendingSegmentIn,
                  std::optional<LibraryState::SegmentIn>({at->asset, at->tMs}), Property::pendingSegmentIn);
    model_.keyboard().raiseFlash(
        KeyFlash::line(KeyFlash::Kind::segmentIn, timecodeOf(model_.state(), at->asset, at->tMs)));
    model_.diagnostics().breadcrumb("segment in @" + std::to_string(at->tMs) + "ms \u2014 " +
                                    fileName(at->asset));
}

LibraryTasks::Handle LibraryViewModelPlayhead::markSegmentOutAtPlayhead() {
    const auto& state = model_.state();
    const auto at = atPlayhead(state);
    if (!at) return {};
    if (!state.pendingSegmentIn || state.pendingSegmentIn->asset != at->asset) {
        model_.keyboard().raiseFlash(
            KeyFlash::line(KeyFlash::Kind::segmentHint, "Press I first to set an in-point"));
        return {};
    }
    const auto in = state.pendingSegmentIn->tMs;
    if (in == at->tMs) {
        model_.keyboard().raiseFlash(KeyFlash::line(
            KeyFlash::Kind::segmentHint, "Zero-length segment \u2014 move the playhead, then press O"));
        return {};
    }
    model_.assign(&LibraryState::pendingSegmentIn, std::nullopt, Property::pendingSegmentIn);
    const auto stamp = now();
    const sidecar::Segment segment(core::Uuid::random().toLowercaseString(), std::min(in, at->tMs),
                                   std::max(in, at->tMs),
                                   std::string(core::toString(state.lastUsedSegmentColor)), std::nullopt,
                                   std::nullopt, authorOf(state.markerAuthor), sidecar::LogSource::user,
                                   std::nullopt, std::nullopt, std::nullopt, false, stamp, stamp);
    model_.diagnostics().breadcrumb("segment add " + std::to_string(segment.tInMs) + "\u2013" +
                                    std::to_string(segment.tOutMs) + "ms \u2014 " + fileName(at->asset));
    return model_.tasks().start("markSegmentOut", [this, segment, asset = at->asset](std::stop_token) {
        const bool stored = writeRouted(model_.routing(), asset, [&](index::Database& db) {
            index::DatabaseSegments(db).addSegment(segment, asset);
        });
        if (!stored) {
            model_.tasks().onMain([&] {
                refuse("segment add REFUSED (no writable index for its volume) \u2014 " + fileName(asset),
                       "Segment not saved \u2014 no writable index for this clip's volume");
            });
            return;
        }
        finishMutation(asset, false);
        model_.tasks().onMain([&] {
            if (model_.state().selection == asset)
                model_.assign(&LibraryState::pendingEditSegmentID, std::optional<std::string>(segment.id),
                              Property::pendingEditSegmentID);
        });
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::updateSegment(sidecar::Segment segment, const AssetID& id) {
    segment.updatedAt = now();
    if (const auto color = core::markerColorFromString(segment.color))
        model_.preferences().set(&LibraryState::lastUsedSegmentColor, *color);
    return model_.tasks().start("updateSegment", [this, segment, id](std::stop_token) {
        writeRouted(model_.routing(), id,
                    [&](index::Database& db) { index::DatabaseSegments(db).updateSegment(segment, id); });
        finishMutation(id, false);
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::deleteSegment(const std::string& segmentID,
                                                             const AssetID& id) {
    model_.diagnostics().breadcrumb("segment delete " + segmentID.substr(0, 8) + " \u2014 " + fileName(id));
    return model_.tasks().start("deleteSegment", [this, segmentID, id](std::stop_token) {
        writeRouted(model_.routing(), id,
                    [&](index::Database& db) { index::DatabaseSegments(db).deleteSegment(segmentID, id); });
        finishMutation(id, false);
    });
}

LibraryTasks::Handle LibraryViewModelPlayhead::refreshSegments(const AssetID& id) {
    return model_.tasks().start("refreshSegments", [this, id](std::stop_token) { loadSegments(id); });
}

void LibraryViewModelPlayhead::loadSegments(const AssetID& id) {
    auto segments = readLiveList<sidecar::Segment>(
        model_.routing(), id, [&](index::Database& db) { return index::DatabaseSegments(db).segments(id); });
    if (!segments) return;
    model_.tasks().onMain([&] {
        auto all = model_.state().segmentsByAsset;
        all[id] = std::move(*segments);
        model_.assign(&LibraryState::segmentsByAsset, std::move(all), Property::segmentsByAsset);
    });
}

// MARK: Navigation

void LibraryViewModelPlayhead::seekPreview(std::int64_t tMs) {
    if (const auto player = model_.state().activePlayer.lock())
        player->seek(static_cast<double>(tMs) / 1000.0);
}

void LibraryViewModelPlayhead::seekPlayhead(std::int64_t tMs) {
    seekPreview(std::max<std::int64_t>(0, tMs));
}

void LibraryViewModelPlayhead::jumpToNextMarker() {
    const auto& state = model_.state();
    const auto player = state.activePlayer.lock();
    if (!player || !state.selection) return;
    const auto loaded = state.markersByAsset.find(*state.selection);
    if (loaded == state.markersByAsset.end() || loaded->second.empty()) return;
    auto markers = loaded->second;
    std::sort(markers.begin(), markers.end(), [](const sidecar::Marker& a, const sidecar::Marker& b) {
        return std::tie(a.tMs, a.id) < std::tie(b.tMs, b.id);
    });
    // This jump alone truncates the playhead.
    const auto nowMs = static_cast<std::int64_t>(std::trunc(player->currentTimeSeconds() * 1000));
    const auto next = std::find_if(markers.begin(), markers.end(), [&](const sidecar::Marker& m) {
        return m.tMs > nowMs + nextMarkerSkipMs;
    });
    seekPreview(next == markers.end() ? markers.front().tMs : next->tMs);
}

void LibraryViewModelPlayhead::seekToAdjacentSection(bool forward) {
    const auto& state = model_.state();
    const auto player = state.activePlayer.lock();
    const auto step = [&] {
        if (player) player->seekRelative(forward ? state.seekSeconds : -state.seekSeconds);
    };
    const auto at = atPlayhead(state);
    if (!at) return step();
    std::vector<std::int64_t> markerTimes;
    if (const auto it = state.markersByAsset.find(at->asset); it != state.markersByAsset.end())
        for (const auto& marker : it->second)
            markerTimes.push_back(marker.tMs);
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    if (const auto it = state.segmentsByAsset.find(at->asset); it != state.segmentsByAsset.end())
        for (const auto& segment : it->second)
            spans.emplace_back(segment.tInMs, segment.tOutMs);
    const auto target = core::ClipSections::nextBoundaryMs(
        core::ClipSections::boundariesMs(markerTimes, spans), at->tMs, forward, sectionGraceMs);
    if (!target) return step();
    seekPreview(*target);
}

void LibraryViewModelPlayhead::toggleSubjectMarkMode() {
    const auto& state = model_.state();
    if (state.subjectMarkModeActive) {
        model_.assign(&LibraryState::subjectMarkModeActive, false, Property::subjectMarkModeActive);
        model_.assign(&LibraryState::subjectMarkPrefill, std::optional<core::Entity>(), Property::subjectMarkPrefill);
        return;
    }
    if (!state.selection || !model_.filter().filteredAssetIDSet().contains(*state.selection)) return;
    const auto asset = state.assetByID.find(*state.selection);
    if (asset == state.assetByID.end()) return;
    const auto kind = asset->second.kind();
    if (kind != core::MediaKind::video && kind != core::MediaKind::image && kind != core::MediaKind::rawImage)
        return;
    model_.assign(&LibraryState::subjectMarkModeActive, true, Property::subjectMarkModeActive);
    if (const auto player = state.activePlayer.lock()) player->pause();
}

} // namespace quillon::app
