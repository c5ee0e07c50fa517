#include "core/common/Text.h"
#include "index/Database.h"

#include <sqlite3.h>

namespace quillon::index {

void Database::rejectFieldValue(const core::AssetID& assetID, std::string_view fieldKey,
                                std::string_view value, core::UnixTime at) {
    std::lock_guard guard(mutex_);
    sqlite3* db = openHandle("rejectFieldValue");
    const std::string key = core::text::trimmed(fieldKey);
    const std::string text = core::text::trimmed(value);
    if (key.empty() || text.empty()) return;
    {
        Statement insert =
            prepare(db, "INSERT INTO rejected_field_values "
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
    pruneRejectedFieldValuesLocked(db, assetID);
}

void Database::pruneRejectedFieldValuesLocked(sqlite3* db, const core::AssetID& assetID) {
    Statement prune = prepare(db, "DELETE FROM rejected_field_values WHERE asset_id = ?1 AND rowid NOT IN "
                                  "(SELECT rowid FROM rejected_field_values WHERE asset_id = ?1 "
                                  "ORDER BY rejected_at DESC LIMIT ?2)");
    prune.bindText(1, assetID.rawValue());
    prune.bindInt64(2, maxRejectedFieldValuesPerAsset);
    prune.stepDone();
}

std::vector<Database::RejectedFieldValueRow> Database::rejectedFieldValues(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    return rejectedFieldValuesLocked(handle_.get(), assetID);
}

std::vector<Database::RejectedFieldValueRow>
Database::rejectedFieldValuesLocked(sqlite3* db, const core::AssetID& assetID) {
    std::optional<Statement> statement;
    try {
        statement.emplace(prepare(db, "SELECT field_key, value, rejected_at FROM rejected_field_values "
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

std::int64_t Database::clearRejectedFieldValues(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return 0;
    Statement statement = prepare(handle_.get(), "DELETE FROM rejected_field_values WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    statement.stepDone();
    return sqlite3_changes64(handle_.get());
}

} // namespace quillon::index
