// Rows of the `segments` table.
#include "index/tables/timeline/DatabaseSegments.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

namespace quillon::index {
namespace {

using sidecar::LogSource;
using sidecar::Segment;

constexpr std::string_view kUpsertSQL =
    "INSERT INTO segments (id, asset_id, t_in_ms, t_out_ms, color, name, "
    "comment, author, source, fields, "
    "confidence, boundary_confidence, deleted, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(asset_id, id) DO UPDATE SET t_in_ms = excluded.t_in_ms, "
    "t_out_ms = excluded.t_out_ms, "
    "color = excluded.color, name = excluded.name, comment = excluded.comment, "
    "author = excluded.author, "
    "source = excluded.source, fields = excluded.fields, confidence = "
    "excluded.confidence, "
    "boundary_confidence = excluded.boundary_confidence, deleted = "
    "excluded.deleted, "
    "created_at = excluded.created_at, updated_at = excluded.updated_at";

constexpr std::string_view kClipRowsSQL =
    "SELECT id, t_in_ms, t_out_ms, color, name, comment, author, source, "
    "fields, confidence, "
    "boundary_confidence, deleted, created_at, updated_at FROM segments WHERE "
    "asset_id = ? "
    "ORDER BY t_in_ms, id";

// Where each value sits in a row; -1 for a value the statement does not select.
struct SegmentColumns {
    int id, tIn, tOut, color, name, comment, author, source, fields, confidence, boundary, deleted, created,
        updated;
};

constexpr SegmentColumns kClipRowColumns{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Batch read: asset_id first, no deleted column.
constexpr SegmentColumns kBatchColumns{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, 12, 13};
// Export join: asset_id first, neither fields nor confidences nor deleted.
constexpr SegmentColumns kExportColumns{1, 2, 3, 4, 5, 6, 7, 8, -1, -1, -1, -1, 9, 10};

std::optional<std::string> optionalTextAt(const Statement& row, int column) {
    return column < 0 ? std::nullopt : row.optionalText(column);
}

// None for a row without an id.
std::optional<Segment>
segmentFromRow(const Statement& row, const SegmentColumns& c,
               std::optional<Segment::Fields> (*decodeFields)(const std::optional<std::string>&)) {
    if (row.isNull(c.id)) return std::nullopt;
    Segment segment;
    segment.id = core::text::lowercased(row.text(c.id));
    segment.tInMs = row.int64(c.tIn);
    segment.tOutMs = row.int64(c.tOut);
    segment.color = row.isNull(c.color) ? std::string("green") : row.text(c.color);
    segment.name = row.optionalText(c.name);
    segment.comment = row.optionalText(c.comment);
    segment.author = row.optionalText(c.author);
    segment.source = !row.isNull(c.source) && row.text(c.source) == "ai" ? LogSource::ai : LogSource::user;
    if (c.fields >= 0) segment.fields = decodeFields(optionalTextAt(row, c.fields));
    if (c.confidence >= 0) segment.confidence = row.optionalReal(c.confidence);
    if (c.boundary >= 0) segment.boundaryConfidence = row.optionalReal(c.boundary);
    segment.deleted = c.deleted >= 0 && row.int64(c.deleted) != 0;
    segment.createdAt = core::unixTime(row.real(c.created));
    segment.updatedAt = core::unixTime(row.real(c.updated));
    return segment;
}

// An inverted span swapped; false for a zero-length span.
bool normalise(Segment& segment) {
    if (segment.tOutMs < segment.tInMs) std::swap(segment.tInMs, segment.tOutMs);
    return segment.tInMs < segment.tOutMs;
}

// A read whose statement cannot be prepared (an older schema) gives the display
// an empty answer; a step that fails is still thrown.
template <class F> auto emptyWhenUnprepared(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DatabaseError& error) {
        if (error.kind() == DatabaseError::Kind::prepareFailed) return {};
        throw;
    }
}

} // namespace

std::optional<std::string> DatabaseSegments::segmentFieldsJSON(const std::optional<Segment::Fields>& fields) {
    if (!fields || fields->empty()) return std::nullopt;
    try {
        return core::json::encode(nlohmann::json(*fields));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<Segment::Fields> DatabaseSegments::segmentFields(const std::optional<std::string>& json) {
    if (!json || json->empty()) return std::nullopt;
    const auto parsed = core::json::parse(*json);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Segment::Fields out;
    for (const auto& [key, value] : parsed->items()) {
        if (!value.is_array()) return std::nullopt;
        std::vector<std::string> values;
        values.reserve(value.size());
        for (const auto& element : value) {
            if (!element.is_string()) return std::nullopt;
            values.push_back(element.get<std::string>());
        }
        out.emplace(key, std::move(values));
    }
    return out;
}

void DatabaseSegments::writeSegment(Database::Access& access, const core::AssetID& assetID,
                                    const Segment& segment) {
    Statement statement = access.prepare(kUpsertSQL);
    statement.bindText(1, segment.id);
    statement.bindText(2, assetID.rawValue());
    statement.bindInt64(3, segment.tInMs);
    statement.bindInt64(4, segment.tOutMs);
    statement.bindText(5, segment.color);
    auto bindOptionalText = [&statement](int index, const std::optional<std::string>& value) {
        if (value)
            statement.bindText(index, *value);
        else
            statement.bindNull(index);
    };
    bindOptionalText(6, segment.name);
    bindOptionalText(7, segment.comment);
    bindOptionalText(8, segment.author);
    statement.bindText(9, segment.source == LogSource::ai ? "ai" : "user");
    bindOptionalText(10, segmentFieldsJSON(segment.fields));
    statement.bindOptionalDouble(11, segment.confidence);
    statement.bindOptionalDouble(12, segment.boundaryConfidence);
    statement.bindInt64(13, segment.deleted ? 1 : 0);
    statement.bindDouble(14, core::unixSeconds(segment.createdAt));
    statement.bindDouble(15, core::unixSeconds(segment.updatedAt));
    statement.stepDone();
}

std::vector<Segment> DatabaseSegments::fetchSegments(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare(kClipRowsSQL);
    statement.bindText(1, assetID.rawValue());
    std::vector<Segment> out;
    while (statement.step())
        if (auto segment = segmentFromRow(statement, kClipRowColumns, &DatabaseSegments::segmentFields))
            out.push_back(std::move(*segment));
    return out;
}

std::optional<double> DatabaseSegments::segmentClock(Database::Access& access, const core::AssetID& assetID,
                                                     const std::string& id) {
    Statement statement = access.prepare("SELECT updated_at FROM segments WHERE asset_id = ? AND id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, id);
    if (!statement.step()) return std::nullopt;
    return statement.real(0);
}

bool DatabaseSegments::addSegment(const Segment& segment, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    Segment normalised = segment;
    if (!normalise(normalised)) return false;
    writeSegment(access, assetID, normalised);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    return true;
}

bool DatabaseSegments::updateSegment(const Segment& segment, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    Segment normalised = segment;
    if (!normalise(normalised)) return false;
    // A failed clock read throws: writing blind could replace a newer row.
    const auto stored = segmentClock(access, assetID, normalised.id);
    if (stored && core::unixSeconds(normalised.updatedAt) < *stored) return false;
    writeSegment(access, assetID, normalised);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    return true;
}

void DatabaseSegments::deleteSegment(const std::string& id, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::string wanted = core::text::lowercased(id);
    // The read decides what is written, so its failure is thrown, never taken for
    // "no such segment".
    const auto rows = fetchSegments(access, assetID);
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Segment& row) { return row.id == wanted; });
    if (found == rows.end()) return;
    Segment tombstone = *found;
    tombstone.deleted = true;
    tombstone.updatedAt = core::unixTime(core::unixSeconds());
    writeSegment(access, assetID, tombstone);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
}

std::vector<Segment> DatabaseSegments::segments(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return emptyWhenUnprepared([&]() -> std::vector<Segment> {
        auto rows = fetchSegments(access, assetID);
        std::erase_if(rows, [](const Segment& row) { return row.deleted; });
        return rows;
    });
}

std::unordered_map<core::AssetID, std::vector<Segment>>
DatabaseSegments::segments(const std::vector<core::AssetID>& assetIDs) {
    Database::Access access(database_);
    if (!access.isOpen() || assetIDs.empty()) return {};
    std::unordered_map<core::AssetID, std::vector<Segment>> out;
    access.forEachIdChunk(
        "SELECT asset_id, id, t_in_ms, t_out_ms, color, name, comment, author, "
        "source, "
        "fields, confidence, boundary_confidence, created_at, updated_at FROM "
        "segments "
        "WHERE deleted = 0 AND asset_id IN (",
        ") ORDER BY asset_id, t_in_ms, id", {}, assetIDs, Database::kChunkSize, [&](Statement& statement) {
            if (statement.isNull(0)) return;
            if (auto segment = segmentFromRow(statement, kBatchColumns, &DatabaseSegments::segmentFields))
                out[core::AssetID(statement.text(0))].push_back(std::move(*segment));
        });
    return out;
}

std::unordered_map<core::AssetID, std::int64_t> DatabaseSegments::segmentCountsByAsset() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return emptyWhenUnprepared([&]() -> std::unordered_map<core::AssetID, std::int64_t> {
        Statement statement = access.prepare("SELECT asset_id, COUNT(*) FROM segments WHERE "
                                             "deleted = 0 GROUP BY asset_id");
        std::unordered_map<core::AssetID, std::int64_t> out;
        while (statement.step())
            if (!statement.isNull(0)) out.emplace(core::AssetID(statement.text(0)), statement.int64(1));
        return out;
    });
}

std::unordered_map<core::AssetID, DatabaseSegments::SegmentsWithClipInfo>
DatabaseSegments::liveSegmentsWithClipInfo() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return emptyWhenUnprepared([&]() -> std::unordered_map<core::AssetID, SegmentsWithClipInfo> {
        Statement statement = access.prepare("SELECT s.asset_id, s.id, s.t_in_ms, s.t_out_ms, "
                                             "s.color, s.name, s.comment, s.author, "
                                             "s.source, s.created_at, s.updated_at, "
                                             "a.duration_ms, a.fps FROM segments s "
                                             "JOIN assets a ON a.id = s.asset_id WHERE s.deleted "
                                             "= 0 ORDER BY s.asset_id, s.t_in_ms, s.id");
        std::unordered_map<core::AssetID, SegmentsWithClipInfo> out;
        while (statement.step()) {
            if (statement.isNull(0)) continue;
            auto segment = segmentFromRow(statement, kExportColumns, &DatabaseSegments::segmentFields);
            if (!segment) continue;
            auto [entry, first] = out.try_emplace(core::AssetID(statement.text(0)));
            if (first) {
                entry->second.durationMs = statement.optionalInt64(11);
                entry->second.fps = statement.optionalReal(12);
            }
            entry->second.segments.push_back(std::move(*segment));
        }
        return out;
    });
}

std::vector<std::string> DatabaseSegments::segmentAuthors() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return emptyWhenUnprepared([&]() -> std::vector<std::string> {
        Statement statement =
            access.prepare("SELECT DISTINCT author FROM segments WHERE deleted = 0 AND author IS "
                           "NOT NULL AND author <> '' ORDER BY author");
        std::vector<std::string> out;
        while (statement.step())
            if (!statement.isNull(0)) out.push_back(statement.text(0));
        return out;
    });
}

void DatabaseSegments::applySegments(Database::Access& access, const core::AssetID& assetID,
                                     const std::vector<Segment>& segments, bool authoritative) {
    if (authoritative) {
        // A failed clear is thrown: upserting the list over rows that should have
        // gone would report an incomplete replacement as done.
        Statement clear = access.prepare("DELETE FROM segments WHERE asset_id = ?");
        clear.bindText(1, assetID.rawValue());
        clear.stepDone();
        for (const auto& segment : segments)
            writeSegment(access, assetID, segment);
        return;
    }
    for (const auto& segment : segments) {
        // The lookup decides whether a row is written; its failure is thrown.
        if (segmentClock(access, assetID, segment.id)) continue;
        writeSegment(access, assetID, segment);
    }
}

} // namespace quillon::index
