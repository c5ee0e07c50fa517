// The `log_fields` table: upsert, suggestion guard, tombstones, reads and the sidecar's bulk apply.
#include "index/tables/logging/DatabaseLogFields.h"

#include "core/time/UnixTime.h"

#include <sqlite3.h>

#include <chrono>

namespace quillon::index {
namespace {

using sidecar::LogField;
using sidecar::LogSource;
using sidecar::LogValue;

constexpr std::string_view kUpsertSQL =
    "INSERT INTO log_fields (asset_id, key, value, is_array, source, confidence, confirmed, deleted, "
    "updated_at, profile_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(asset_id, key) DO UPDATE SET value = excluded.value, is_array = excluded.is_array, "
    "source = excluded.source, confidence = excluded.confidence, confirmed = excluded.confirmed, "
    "deleted = excluded.deleted, updated_at = excluded.updated_at, "
    "profile_id = COALESCE(excluded.profile_id, log_fields.profile_id)";

constexpr std::string_view kRowColumns = "SELECT key, value, is_array, source, confidence, confirmed, "
                                         "deleted, updated_at, profile_id FROM log_fields";

LogField rowField(const Statement& row) {
    LogField field;
    const bool isArray = !row.isNull(2) && row.int64(2) != 0;
    field.value = LogValue::fromDB(row.text(1), isArray);
    field.source = row.text(3) == "ai" ? LogSource::ai : LogSource::user;
    field.confidence = row.optionalReal(4);
    field.confirmed = !row.isNull(5) && row.int64(5) != 0;
    field.deleted = !row.isNull(6) && row.int64(6) != 0;
    field.updatedAt = core::unixTime(row.real(7));
    field.profileID = row.optionalText(8);
    return field;
}

LogField tombstone(double at) {
    LogField field;
    field.value = LogValue::string("");
    field.source = LogSource::user;
    field.confirmed = true;
    field.deleted = true;
    field.updatedAt = core::unixTime(at);
    return field;
}

} // namespace

LogField DatabaseLogFields::freshLogField(LogValue value, LogSource source, std::optional<double> confidence,
                                          bool confirmed, const std::optional<std::string>& profileID) {
    LogField field;
    field.value = std::move(value);
    field.source = source;
    field.confidence = confidence;
    field.confirmed = confirmed;
    field.deleted = false;
    field.updatedAt = core::unixTime(core::unixSeconds());
    field.profileID = profileID;
    return field;
}

void DatabaseLogFields::writeLogField(Database::Access& access, const core::AssetID& assetID,
                                      std::string_view key, const LogField& field) {
    Statement statement = access.prepare(kUpsertSQL);
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, key);
    statement.bindText(3, field.value.dbText());
    statement.bindInt64(4, field.value.isArray() ? 1 : 0);
    statement.bindText(5, sidecar::toString(field.source));
    statement.bindOptionalDouble(6, field.confidence);
    statement.bindInt64(7, field.confirmed ? 1 : 0);
    statement.bindInt64(8, field.deleted ? 1 : 0);
    statement.bindDouble(9, core::unixSeconds(field.updatedAt));
    if (field.profileID)
        statement.bindText(10, *field.profileID);
    else
        statement.bindNull(10);
    statement.stepDone();
}

std::optional<DatabaseLogFields::LogFieldMeta> DatabaseLogFields::logFieldMeta(Database::Access& access,
                                                                               const core::AssetID& assetID,
                                                                               std::string_view key) {
    Statement statement =
        access.prepare("SELECT confirmed, updated_at FROM log_fields WHERE asset_id = ? AND key = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, key);
    if (!statement.step()) return std::nullopt;
    return LogFieldMeta{!statement.isNull(0) && statement.int64(0) != 0, statement.real(1)};
}

std::map<std::string, LogField> DatabaseLogFields::fetchLogFields(Database::Access& access,
                                                                  const core::AssetID& assetID) {
    Statement statement = access.prepare(std::string(kRowColumns) + " WHERE asset_id = ? ORDER BY key");
    statement.bindText(1, assetID.rawValue());
    std::map<std::string, LogField> out;
    while (statement.step())
        out.insert_or_assign(statement.text(0), rowField(statement));
    return out;
}

std::map<std::string, LogField> DatabaseLogFields::liveLogFields(Database::Access& access,
                                                                 const core::AssetID& assetID) {
    Statement statement =
        access.prepare(std::string(kRowColumns) + " WHERE asset_id = ? AND deleted = 0 ORDER BY key");
    statement.bindText(1, assetID.rawValue());
    std::map<std::string, LogField> out;
    while (statement.step())
        out.insert_or_assign(statement.text(0), rowField(statement));
    return out;
}

std::optional<LogField> DatabaseLogFields::liveLogField(Database::Access& access,
                                                        const core::AssetID& assetID, std::string_view key) {
    Statement statement =
        access.prepare(std::string(kRowColumns) + " WHERE asset_id = ? AND key = ? AND deleted = 0");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, key);
    if (!statement.step()) return std::nullopt;
    return rowField(statement);
}

bool DatabaseLogFields::writeGuardedLogField(Database::Access& access, const core::AssetID& assetID,
                                             std::string_view key, const LogField& field) {
    if (field.source == LogSource::ai && !field.confirmed) {
        // A failed read throws: a missing answer must never let a suggestion over a confirmed value.
        if (const auto stored = logFieldMeta(access, assetID, key))
            if (stored->confirmed || stored->updatedAt > core::unixSeconds(field.updatedAt)) return false;
    }
    writeLogField(access, assetID, key, field);
    return true;
}

void DatabaseLogFields::setLogField(std::string_view key, const LogValue& value, LogSource source,
                                    std::optional<double> confidence, bool confirmed,
                                    const std::optional<std::string>& profileID,
                                    const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const bool written = writeGuardedLogField(access, assetID, key,
                                              freshLogField(value, source, confidence, confirmed, profileID));
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    if (written) access.changed(TableGroup::logging, {assetID});
}

void DatabaseLogFields::setLogField(std::string_view key, const std::string& scalar, LogSource source,
                                    std::optional<double> confidence, bool confirmed,
                                    const std::optional<std::string>& profileID,
                                    const core::AssetID& assetID) {
    setLogField(key, LogValue::string(scalar), source, confidence, confirmed, profileID, assetID);
}

void DatabaseLogFields::setLogFieldList(std::string_view key, const std::vector<std::string>& list,
                                        LogSource source, std::optional<double> confidence, bool confirmed,
                                        const std::optional<std::string>& profileID,
                                        const core::AssetID& assetID) {
    setLogField(key, LogValue::strings(list), source, confidence, confirmed, profileID, assetID);
}

void DatabaseLogFields::confirmLogField(std::string_view key, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement =
        access.prepare("UPDATE log_fields SET confirmed = 1, updated_at = ? WHERE asset_id = ? AND key = ?");
    statement.bindDouble(1, core::unixSeconds());
    statement.bindText(2, assetID.rawValue());
    statement.bindText(3, key);
    statement.stepDone();
    const bool confirmedRow = sqlite3_changes(access.connection("confirmLogField")) > 0;
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    if (confirmedRow) access.changed(TableGroup::logging, {assetID});
}

void DatabaseLogFields::deleteLogField(std::string_view key, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    writeLogField(access, assetID, key, tombstone(core::unixSeconds()));
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseLogFields::clearAllLogFields(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const auto live = liveLogFields(access, assetID);
    if (live.empty()) return;
    const LogField row = tombstone(core::unixSeconds());
    for (const auto& entry : live)
        writeLogField(access, assetID, entry.first, row);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::logging, {assetID});
}

std::map<std::string, LogField> DatabaseLogFields::logFields(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return liveLogFields(access, assetID);
}

std::set<core::AssetID> DatabaseLogFields::assetIDsWithLogData() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare("SELECT DISTINCT asset_id FROM log_fields WHERE deleted = 0"));
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::prepareFailed) throw;
        return {};
    }
    std::set<core::AssetID> out;
    while (statement->step())
        if (!statement->isNull(0)) out.insert(core::AssetID(statement->text(0)));
    return out;
}

std::vector<core::AssetID> DatabaseLogFields::assetsWithLogField(std::string_view key, std::string_view value,
                                                                 bool confirmedOnly) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare(confirmedOnly
                                             ? "SELECT asset_id FROM log_fields WHERE key = ? AND value = ? "
                                               "AND deleted = 0 AND confirmed = 1"
                                             : "SELECT asset_id FROM log_fields WHERE key = ? AND value = ? "
                                               "AND deleted = 0"));
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::prepareFailed) throw;
        return {};
    }
    statement->bindText(1, key);
    statement->bindText(2, value);
    std::vector<core::AssetID> out;
    while (statement->step())
        if (!statement->isNull(0)) out.emplace_back(statement->text(0));
    return out;
}

void DatabaseLogFields::applyLogFields(Database::Access& access, const core::AssetID& assetID,
                                       const std::map<std::string, LogField>& fields, bool authoritative) {
    if (authoritative) {
        // A failed delete would leave rows the sidecar no longer has: it stops the apply.
        Statement clear = access.prepare("DELETE FROM log_fields WHERE asset_id = ?");
        clear.bindText(1, assetID.rawValue());
        clear.stepDone();
        for (const auto& [key, field] : fields)
            writeLogField(access, assetID, key, field);
        return;
    }
    for (const auto& [key, field] : fields)
        if (!logFieldMeta(access, assetID, key)) writeLogField(access, assetID, key, field);
}

} // namespace quillon::index
