#include "index/tables/ai/DatabaseRejectedValues.h"

#include "core/common/Text.h"

#include <sqlite3.h>

namespace quillon::index {

void DatabaseRejectedValues::rejectFieldValue(const core::AssetID& assetID, std::string_view fieldKey,
                                              std::string_view value, core::UnixTime at) {
    Database::Access access(database_);
    access.connection("rejectFieldValue"); // throws when closed
    const std::string key = core::text::trimmed(fieldKey);
    const std::string text = core::text::trimmed(value);
    if (key.empty() || text.empty()) return;
    {
        Statement insert =
            access.prepare("INSERT INTO rejected_field_values "
                           "(asset_id, field_key, value, value_lc, rejected_at) VALUES (?, ?, ?, ?, ?) "
                           "ON CONFLICT(asset_id, field_key, value_lc) DO UPDATE SET "
                           "value = excluded.value, rejected_at = excluded.rejected_at");
        insert.bindText(1, assetID.rawValue());
        insert.bindText(2, key);
        insert.bindText(3, text);
        insert.bindText(4, core::text::lowercased(text));
        insert.bindDouble(5, core::unixSeconds(at));
        insert.stepDone();
    }
    pruneRejectedFieldValues(access, assetID);
    access.changed(TableGroup::ai, {assetID});
}

void DatabaseRejectedValues::pruneRejectedFieldValues(Database::Access& access,
                                                      const core::AssetID& assetID) {
    Statement prune = access.prepare("DELETE FROM rejected_field_values WHERE asset_id = ?1 AND rowid NOT IN "
                                     "(SELECT rowid FROM rejected_field_values WHERE asset_id = ?1 "
                                     "ORDER BY rejected_at DESC LIMIT ?2)");
    prune.bindText(1, assetID.rawValue());
    prune.bindInt64(2, maxRejectedFieldValuesPerAsset);
    prune.stepDone();
}

std::vector<DatabaseRejectedValues::RejectedFieldValueRow>
DatabaseRejectedValues::rejectedFieldValues(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return rejectedFieldValues(access, assetID);
}

std::vector<DatabaseRejectedValues::RejectedFieldValueRow>
DatabaseRejectedValues::rejectedFieldValues(Database::Access& access, const core::AssetID& assetID) {
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare("SELECT field_key, value, rejected_at FROM rejected_field_values "
                                         "WHERE asset_id = ? ORDER BY rejected_at DESC"));
    } catch (const DatabaseError&) {
        return {};
    }
    statement->bindText(1, assetID.rawValue());
    std::vector<RejectedFieldValueRow> out;
    while (statement->step()) {
        if (statement->isNull(0) || statement->isNull(1)) continue;
        out.push_back({assetID, statement->text(0), statement->text(1), core::unixTime(statement->real(2))});
    }
    return out;
}

std::int64_t DatabaseRejectedValues::clearRejectedFieldValues(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    Statement statement = access.prepare("DELETE FROM rejected_field_values WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.stepDone();
    const std::int64_t deleted = sqlite3_changes64(access.connection("clearRejectedFieldValues"));
    if (deleted > 0) access.changed(TableGroup::ai, {assetID});
    return deleted;
}

} // namespace quillon::index
