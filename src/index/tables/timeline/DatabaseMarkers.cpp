// Rows of the `markers` table.
#include "index/tables/timeline/DatabaseMarkers.h"

#include "core/common/Text.h"
#include "index/db/IndexReadHealth.h"

#include <algorithm>
#include <utility>

namespace quillon::index {
namespace {

using sidecar::Marker;

constexpr std::string_view kUpsertSQL =
    "INSERT INTO markers (id, asset_id, t_ms, duration_ms, color, name, comment, author, source, deleted, "
    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(asset_id, id) DO UPDATE SET t_ms = excluded.t_ms, duration_ms = excluded.duration_ms, "
    "color = excluded.color, name = excluded.name, comment = excluded.comment, author = excluded.author, "
    "source = excluded.source, deleted = excluded.deleted, created_at = excluded.created_at, "
    "updated_at = excluded.updated_at";

constexpr std::string_view kFetchSQL =
    "SELECT id, t_ms, duration_ms, color, name, comment, author, source, deleted, created_at, updated_at "
    "FROM markers WHERE asset_id = ? ORDER BY t_ms, id";

// The live columns of the batch read and the export join, after asset_id.
constexpr std::string_view kLiveColumns =
    "m.asset_id, m.id, m.t_ms, m.duration_ms, m.color, m.name, m.comment, m.author, m.source, "
    "m.created_at, m.updated_at";

sidecar::LogSource sourceFromColumn(const Statement& row, int column) {
    // Only the exact text "ai" is AI; any other text, and NULL, is a person.
    return !row.isNull(column) && row.text(column) == "ai" ? sidecar::LogSource::ai
                                                           : sidecar::LogSource::user;
}

// Columns from `first`: id, t_ms, duration_ms, color, name, comment, author, source, [deleted,]
// created_at, updated_at. The id is lower-cased.
Marker markerFromRow(const Statement& row, int first, bool withDeleted) {
    int c = first;
    Marker m;
    m.id = core::text::lowercased(row.text(c++));
    m.tMs = row.int64(c++);
    m.durationMs = row.int64(c++);
    m.color = row.optionalText(c++).value_or("green");
    m.name = row.optionalText(c++);
    m.comment = row.optionalText(c++);
    m.author = row.optionalText(c++);
    m.source = sourceFromColumn(row, c++);
    m.deleted = withDeleted ? row.int64(c++) != 0 : false;
    m.createdAt = core::unixTime(row.real(c++));
    m.updatedAt = core::unixTime(row.real(c++));
    return m;
}

// A stored row: the id as written, and the marker as reads return it.
struct StoredMarker {
    std::string rawID;
    Marker marker;
};

} // namespace

// --- connection-level primitives ----------------------------------------------------------------

void DatabaseMarkers::writeMarker(Database::Access& access, const core::AssetID& assetID,
                                  const Marker& marker) {
    Statement statement = access.prepare(kUpsertSQL);
    statement.bindText(1, marker.id);
    statement.bindText(2, assetID.rawValue());
    statement.bindInt64(3, marker.tMs);
    statement.bindInt64(4, marker.durationMs);
    statement.bindText(5, marker.color);
    statement.bindOptionalText(6, marker.name);
    statement.bindOptionalText(7, marker.comment);
    statement.bindOptionalText(8, marker.author);
    statement.bindText(9, marker.source == sidecar::LogSource::ai ? "ai" : "user");
    statement.bindInt64(10, marker.deleted ? 1 : 0);
    statement.bindDouble(11, core::unixSeconds(marker.createdAt));
    statement.bindDouble(12, core::unixSeconds(marker.updatedAt));
    statement.stepDone();
}

namespace {

// Hands each stored row of the clip (kFetchSQL, prepared) to `visit` as it is read.
template <class Visit>
void eachStoredMarker(Statement statement, const core::AssetID& assetID, Visit&& visit) {
    statement.bindText(1, assetID.rawValue());
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        visit(StoredMarker{statement.text(0), markerFromRow(statement, 0, true)});
    }
}

} // namespace

std::vector<Marker> DatabaseMarkers::fetchMarkers(Database::Access& access, const core::AssetID& assetID) {
    std::vector<Marker> out;
    eachStoredMarker(access.prepare(kFetchSQL), assetID,
                     [&](StoredMarker row) { out.push_back(std::move(row.marker)); });
    return out;
}

std::optional<double> DatabaseMarkers::markerClock(Database::Access& access, const core::AssetID& assetID,
                                                   const std::string& id) {
    // An update decides on this value, so a failed read is thrown rather than read as "no row".
    Statement statement = access.prepare("SELECT updated_at FROM markers WHERE asset_id = ? AND id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, id);
    if (!statement.step()) return std::nullopt;
    return statement.real(0);
}

void DatabaseMarkers::applyMarkers(Database::Access& access, const core::AssetID& assetID,
                                   const std::vector<Marker>& markers, bool authoritative) {
    if (authoritative) {
        // The list replaces the clip's rows: a delete that fails must stop the apply, or rows the
        // sidecar no longer holds would survive it.
        Statement clear = access.prepare("DELETE FROM markers WHERE asset_id = ?");
        clear.bindText(1, assetID.rawValue());
        clear.stepDone();
        for (const auto& marker : markers)
            writeMarker(access, assetID, marker);
        return;
    }
    for (const auto& marker : markers) {
        Statement exists = access.prepare("SELECT 1 FROM markers WHERE asset_id = ? AND id = ?");
        exists.bindText(1, assetID.rawValue());
        exists.bindText(2, marker.id);
        if (exists.step()) continue; // the index's row (live or tombstone) stands
        writeMarker(access, assetID, marker);
    }
}

// --- operations ---------------------------------------------------------------------------------

void DatabaseMarkers::addMarker(const Marker& marker, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    writeMarker(access, assetID, marker);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::timeline, {assetID});
}

bool DatabaseMarkers::updateMarker(const Marker& marker, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    const std::optional<double> stored = markerClock(access, assetID, marker.id);
    if (stored && core::unixSeconds(marker.updatedAt) < *stored) return false;
    writeMarker(access, assetID, marker);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::timeline, {assetID});
    return true;
}

void DatabaseMarkers::deleteMarker(const std::string& id, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::string wanted = core::text::lowercased(id);
    std::vector<StoredMarker> rows;
    eachStoredMarker(access.prepare(kFetchSQL), assetID,
                     [&](StoredMarker row) { rows.push_back(std::move(row)); });
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.marker.id == wanted; });
    if (found == rows.end()) return;
    // The tombstone goes onto the stored row under the id it was written with.
    Marker tombstone = std::move(found->marker);
    tombstone.id = found->rawID;
    tombstone.deleted = true;
    tombstone.updatedAt = core::UnixTime(Database::Clock::now());
    writeMarker(access, assetID, tombstone);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::timeline, {assetID});
}

std::vector<Marker> DatabaseMarkers::markers(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<Marker> out;
    IndexReadHealth::shared().noting("markers.forAsset", [&] {
        eachStoredMarker(access.prepare(kFetchSQL), assetID, [&](StoredMarker row) {
            if (!row.marker.deleted) out.push_back(std::move(row.marker));
        });
    });
    return out;
}

std::unordered_map<core::AssetID, std::vector<Marker>>
DatabaseMarkers::markers(const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    if (!access.isOpen() || assetIDs.empty()) return {};
    std::unordered_map<core::AssetID, std::vector<Marker>> out;
    access.forEachIdChunk(
        "SELECT " + std::string(kLiveColumns) + " FROM markers m WHERE m.deleted = 0 AND m.asset_id IN (",
        ") ORDER BY m.asset_id, m.t_ms, m.id", {}, assetIDs, Database::kChunkSize, [&](Statement& statement) {
            if (statement.isNull(0) || statement.isNull(1)) return;
            out[core::AssetID(statement.text(0))].push_back(markerFromRow(statement, 1, false));
        });
    return out;
}

std::unordered_map<core::AssetID, std::int64_t> DatabaseMarkers::markerCountsByAsset() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(
            access.prepare("SELECT asset_id, COUNT(*) FROM markers WHERE deleted = 0 GROUP BY asset_id"));
    } catch (const DatabaseError&) {
        return {}; // display read: a statement that cannot be prepared counts nothing
    }
    std::unordered_map<core::AssetID, std::int64_t> out;
    while (statement->step())
        if (!statement->isNull(0)) out.emplace(core::AssetID(statement->text(0)), statement->int64(1));
    return out;
}

std::unordered_map<core::AssetID, DatabaseMarkers::MarkersWithClipInfo>
DatabaseMarkers::liveMarkersWithClipInfo() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::unordered_map<core::AssetID, MarkersWithClipInfo> out;
    IndexReadHealth::shared().noting("markers.withClipInfo", [&] {
        Statement statement =
            access.prepare("SELECT " + std::string(kLiveColumns) +
                           ", a.duration_ms, a.fps FROM markers m JOIN assets a ON a.id = m.asset_id "
                           "WHERE m.deleted = 0 ORDER BY m.asset_id, m.t_ms, m.id");
        while (statement.step()) {
            if (statement.isNull(0) || statement.isNull(1)) continue;
            auto [it, inserted] = out.try_emplace(core::AssetID(statement.text(0)));
            if (inserted) {
                it->second.durationMs = statement.optionalInt64(11);
                it->second.fps = statement.optionalReal(12);
            }
            it->second.markers.push_back(markerFromRow(statement, 1, false));
        }
    });
    return out;
}

std::vector<std::string> DatabaseMarkers::markerAuthors() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare("SELECT DISTINCT author FROM markers WHERE deleted = 0 AND "
                                         "author IS NOT NULL AND author <> '' ORDER BY author"));
    } catch (const DatabaseError&) {
        return {}; // picker suggestions: a statement that cannot be prepared suggests nothing
    }
    std::vector<std::string> out;
    while (statement->step())
        if (!statement->isNull(0)) out.push_back(statement->text(0));
    return out;
}

} // namespace quillon::index
