// The schema updater: runs every migration of a list that the file has not recorded yet.
#include "index/db/Database.h"

#include "index/db/Transaction.h"

#include <sqlite3.h>

namespace quillon::index {
namespace {

constexpr std::string_view kCreateApplied =
    "CREATE TABLE IF NOT EXISTS applied_migrations (version INTEGER PRIMARY KEY, "
    "applied_at TEXT NOT NULL DEFAULT (datetime('now')))";
constexpr std::string_view kRecordApplied = "INSERT OR IGNORE INTO applied_migrations (version) VALUES (?)";

} // namespace

void Database::runMigrations(const std::vector<Migration>& migrations) {
    std::lock_guard guard(mutex_);
    sqlite3* db = openHandle(kCreateApplied);
    execute(db, kCreateApplied);

    std::set<std::int64_t> applied;
    {
        Statement statement = prepare(db, "SELECT version FROM applied_migrations");
        while (statement.step())
            applied.insert(statement.int64(0));
    }

    // A file from before the version table: every listed migration up to its user_version counts as
    // applied. Recorded in one transaction, so a failure part-way leaves nothing recorded and the next
    // open tries the same back-fill again.
    if (applied.empty()) {
        const std::int64_t userVersion = queryIntOn(db, "PRAGMA user_version").value_or(0);
        if (userVersion > 0) {
            std::set<std::int64_t> backFilled;
            Statement record = prepare(db, kRecordApplied);
            Transaction transaction(db);
            for (const Migration& migration : migrations) {
                if (migration.version > userVersion) continue;
                record.bindInt64(1, migration.version);
                record.stepDone();
                record.reset();
                backFilled.insert(migration.version);
            }
            transaction.commit();
            applied.merge(backFilled);
        }
    }

    for (const Migration& migration : migrations) {
        if (applied.contains(migration.version)) continue;
        Transaction transaction(db);
        for (const std::string_view sql : migration.statements)
            execute(db, sql);
        {
            Statement record = prepare(db, kRecordApplied);
            record.bindInt64(1, migration.version);
            record.stepDone();
        }
        const std::optional<std::int64_t> current = queryIntOn(db, "PRAGMA user_version");
        if ((!current && migration.version > 0) || (current && *current < migration.version))
            execute(db, "PRAGMA user_version = " + std::to_string(migration.version));
        transaction.commit();
        applied.insert(migration.version);
    }
}

} // namespace quillon::index
