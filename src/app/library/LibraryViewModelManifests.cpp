#include "app/library/LibraryViewModelManifests.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/library/SidecarExportSettings.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseXMP.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/interchange/ALEWriter.h"
#include "sidecar/interchange/FCPXMLMetadataWriter.h"
#include "sidecar/interchange/ResolveCSVWriter.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>

namespace quillon::app {

namespace {

using DB = std::shared_ptr<index::Database>;

// One loaded clip with its non-empty tags.
struct Roll {
    core::MediaAsset asset;
    std::vector<std::string> tags;
};

template <class Result>
using PerIndex = std::map<index::Database*, std::unordered_map<core::AssetID, Result>>;

// Each clip's query result from the index that holds it: the primary, or a member volume's own index
// for a clip brought in from there. Every index not in `results` yet is asked once; a query that throws
// counts as empty.
template <class Result, class Query>
PerIndex<Result> perIndex(PerIndex<Result> results, const DB& primary,
                          const std::unordered_map<core::AssetID, DB>& buckets, Query query) {
    const auto ask = [&](index::Database& db) {
        if (results.contains(&db)) return;
        auto& slot = results[&db];
        try {
            slot = query(db);
        } catch (const std::exception&) {
        }
    };
    ask(*primary);
    for (const auto& [id, db] : buckets)
        ask(*db);
    return results;
}

template <class Result>
const Result* lookup(const PerIndex<Result>& results, index::Database* db, const core::AssetID& id) {
    const auto& map = results.at(db);
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

std::string stem(const core::MediaAsset& asset) {
    return asset.url().stem().native();
}

// The clip's live markers and segments in one list, by time and then id.
std::vector<sidecar::ExportMarker>
exportMarkers(const index::DatabaseMarkers::MarkersWithClipInfo* markers,
              const index::DatabaseSegments::SegmentsWithClipInfo* segments) {
    std::vector<sidecar::ExportMarker> out;
    if (markers)
        for (const auto& marker : markers->markers)
            out.push_back(marker.exportMarker());
    if (segments)
        for (const auto& segment : segments->segments)
            out.push_back(segment.exportMarker());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.tMs != b.tMs ? a.tMs < b.tMs : a.id < b.id;
    });
    return out;
}

// Writes one manifest; a failed write leaves that file as it was and is not reported.
template <class Write> void writeQuietly(Write write) {
    try {
        write();
    } catch (const std::exception&) {
    }
}

} // namespace

LibraryViewModelManifests::LibraryViewModelManifests(LibraryViewModel& model) : model_(model) {
    manifestExportTask_.setSingleShot(true);
    manifestExportTask_.setTimerType(Qt::PreciseTimer);
    manifestExportTask_.setInterval(kDebounceMs);
    QObject::connect(&manifestExportTask_, &QTimer::timeout, &model_, [this] { exportFolderManifests(); });
}

LibraryViewModelManifests::~LibraryViewModelManifests() = default;

void LibraryViewModelManifests::scheduleFolderManifestExport() {
    manifestExportTask_.start();
}

void LibraryViewModelManifests::exportFolderManifests() {
    const auto settings = core::SidecarExportSettings::read(model_.services().defaults);
    if (!settings.emitResolveCSV && !settings.emitFCPXML && !settings.emitALE) return;
    const auto& state = model_.state();
    if (!state.database || state.roots.empty()) return;
    const DB primary = state.database;
    const std::filesystem::path folder = state.roots.front();
    model_.tasks().start("exportFolderManifests", [this, settings, primary, folder](std::stop_token) {
        const auto tagQuery = [](index::Database& db) {
            return index::DatabaseXMP(db).allTagsByAsset(std::nullopt);
        };
        // The clip list is the one loaded when the primary index answered.
        auto tags = perIndex<std::vector<std::string>>({}, primary, {}, tagQuery);
        const auto assets = model_.tasks().onMain([&] { return model_.state().assets; });
        std::vector<core::AssetID> ids;
        ids.reserve(assets.size());
        for (const auto& asset : assets)
            ids.push_back(asset.id());
        const auto buckets = model_.routing().resolveReadBucketsForBatch(ids);
        const auto indexOf = [&](const core::AssetID& id) {
            const auto bucket = buckets.find(id);
            return bucket == buckets.end() ? primary.get() : bucket->second.get();
        };

        tags = perIndex<std::vector<std::string>>(std::move(tags), primary, buckets, tagQuery);
        std::vector<Roll> rolls;
        rolls.reserve(assets.size());
        for (const auto& asset : assets) {
            Roll roll{asset, {}};
            if (const auto* found = lookup(tags, indexOf(asset.id()), asset.id()))
                std::copy_if(found->begin(), found->end(), std::back_inserter(roll.tags),
                             [](const std::string& tag) { return !tag.empty(); });
            rolls.push_back(std::move(roll));
        }

        if (settings.emitResolveCSV) {
            std::vector<sidecar::ResolveCSVWriter::Row> rows;
            for (const auto& roll : rolls)
                rows.push_back({.fileName = roll.asset.url().filename().native(), .keywords = roll.tags});
            writeQuietly([&] {
                sidecar::ResolveCSVWriter::write(rows, folder / sidecar::ResolveCSVWriter::standardFileName);
            });
        }
        if (settings.emitFCPXML) {
            const auto markers = perIndex<index::DatabaseMarkers::MarkersWithClipInfo>(
                {}, primary, buckets,
                [](index::Database& db) { return index::DatabaseMarkers(db).liveMarkersWithClipInfo(); });
            const auto segments = perIndex<index::DatabaseSegments::SegmentsWithClipInfo>(
                {}, primary, buckets,
                [](index::Database& db) { return index::DatabaseSegments(db).liveSegmentsWithClipInfo(); });
            std::vector<sidecar::FCPXMLMetadataWriter::Clip> clips;
            for (const auto& roll : rolls) {
                const auto id = roll.asset.id();
                const auto* marked = lookup(markers, indexOf(id), id);
                const auto* spanned = lookup(segments, indexOf(id), id);
                double duration = 1.0;
                if (marked && marked->durationMs)
                    duration = static_cast<double>(*marked->durationMs) / 1000.0;
                else if (spanned && spanned->durationMs)
                    duration = static_cast<double>(*spanned->durationMs) / 1000.0;
                double fps = 30.0;
                if (marked && marked->fps)
                    fps = *marked->fps;
                else if (spanned && spanned->fps)
                    fps = *spanned->fps;
                clips.emplace_back(roll.asset.url(), stem(roll.asset), duration, fps, std::nullopt, roll.tags,
                                   std::nullopt, std::nullopt, exportMarkers(marked, spanned));
            }
            auto name = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
            writeQuietly([&] {
                sidecar::FCPXMLMetadataWriter::write(name.native(), name.native(), clips,
                                                     folder /
                                                         sidecar::FCPXMLMetadataWriter::standardFileName);
            });
        }
        if (settings.emitALE) {
            std::vector<sidecar::ALEWriter::Row> rows;
            for (const auto& roll : rolls) {
                rows.push_back({.name = stem(roll.asset),
                                .comments = fmt::format("{}", fmt::join(roll.tags, "; ")),
                                .reel = stem(roll.asset)});
            }
            writeQuietly(
                [&] { sidecar::ALEWriter::write(rows, folder / sidecar::ALEWriter::standardFileName); });
        }
    });
}

} // namespace quillon::app
