// Team rosters, and the merges of a volume's vault manifest (rosters, entities) into its index.
#include "index/Database.h"

#include "index/Transaction.h"

#include <sqlite3.h>

#include <unordered_map>
#include <utility>

namespace quillon::index {
namespace {

constexpr std::string_view kRosterColumns =
    "SELECT id, name, team, sport, season, side, created_at, updated_at "
    "FROM rosters";

void bindOptionalText(Statement& statement, int index, const std::optional<std::string>& value) {
    if (value)
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

Database::Roster rosterFromRow(const Statement& row) {
    Database::Roster r;
    r.id = row.text(0);
    r.name = row.text(1); // NULL reads as ""
    r.team = row.optionalText(2);
    r.sport = row.optionalText(3);
    r.season = row.optionalText(4);
    r.side = row.optionalText(5);
    r.createdAt = core::unixTime(row.real(6));
    r.updatedAt = core::unixTime(row.real(7));
    return r;
}

} // namespace

// --- locked helpers (reads throw: their results decide writes) ----------------------------------

std::vector<Database::Roster> Database::listRostersLocked(sqlite3* db) {
    Statement statement =
        prepare(db, std::string(kRosterColumns) + " ORDER BY name COLLATE NOCASE, created_at");
    std::vector<Roster> out;
    while (statement.step())
        if (!statement.isNull(0)) out.push_back(rosterFromRow(statement));
    return out;
}

std::vector<Database::RosterEntry> Database::rosterEntriesLocked(sqlite3* db, const std::string& rosterID) {
    Statement statement = prepare(db, "SELECT number, name, position FROM roster_entries WHERE roster_id = ? "
                                      "ORDER BY number, name COLLATE NOCASE");
    statement.bindText(1, rosterID);
    std::vector<RosterEntry> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.text(1), statement.optionalText(2)});
    return out;
}

void Database::insertRosterLocked(sqlite3* db, const Roster& roster) {
    Statement statement = prepare(db, "INSERT INTO rosters (id, name, team, sport, season, side, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bindText(1, roster.id);
    statement.bindText(2, roster.name);
    bindOptionalText(statement, 3, roster.team);
    bindOptionalText(statement, 4, roster.sport);
    bindOptionalText(statement, 5, roster.season);
    bindOptionalText(statement, 6, roster.side);
    statement.bindDouble(7, core::unixSeconds(roster.createdAt));
    statement.bindDouble(8, core::unixSeconds(roster.updatedAt));
    statement.stepDone();
}

void Database::updateRosterLocked(sqlite3* db, const Roster& roster, core::UnixTime at) {
    Statement statement =
        prepare(db, "UPDATE rosters SET name = ?, team = ?, sport = ?, season = ?, side = ?, "
                    "updated_at = ? WHERE id = ?");
    statement.bindText(1, roster.name);
    bindOptionalText(statement, 2, roster.team);
    bindOptionalText(statement, 3, roster.sport);
    bindOptionalText(statement, 4, roster.season);
    bindOptionalText(statement, 5, roster.side);
    statement.bindDouble(6, core::unixSeconds(at));
    statement.bindText(7, roster.id);
    statement.stepDone();
}

void Database::replaceRosterEntriesLocked(sqlite3* db, const std::vector<RosterEntry>& entries,
                                          const std::string& rosterID, core::UnixTime at) {
    {
        Statement clear = prepare(db, "DELETE FROM roster_entries WHERE roster_id = ?");
        clear.bindText(1, rosterID);
        clear.stepDone();
    }
    if (!entries.empty()) {
        Statement insert =
            prepare(db, "INSERT INTO roster_entries (roster_id, number, name, position) VALUES (?, ?, ?, ?)");
        for (const auto& entry : entries) {
            insert.bindText(1, rosterID);
            insert.bindInt64(2, entry.number);
            insert.bindText(3, entry.name);
            bindOptionalText(insert, 4, entry.position);
            insert.stepDone();
            insert.reset();
        }
    }
    Statement stamp = prepare(db, "UPDATE rosters SET updated_at = ? WHERE id = ?");
    stamp.bindDouble(1, core::unixSeconds(at));
    stamp.bindText(2, rosterID);
    stamp.stepDone();
}

// --- rosters ------------------------------------------------------------------------------------

std::vector<Database::Roster> Database::listRosters() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    return listRostersLocked(handle_.get());
}

std::vector<Database::RosterEntry> Database::rosterEntries(const std::string& rosterID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    return rosterEntriesLocked(handle_.get(), rosterID);
}

std::optional<Database::Roster> Database::roster(const std::string& id) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    Statement statement = prepare(handle_.get(), std::string(kRosterColumns) + " WHERE id = ?");
    statement.bindText(1, id);
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return rosterFromRow(statement);
}

Database::Roster Database::createRoster(const std::string& name, const std::optional<std::string>& team,
                                        const std::optional<std::string>& sport,
                                        const std::optional<std::string>& season,
                                        const std::optional<std::string>& side, const std::string& id,
                                        core::UnixTime at) {
    std::lock_guard guard(mutex_);
    const Roster roster{id, name, team, sport, season, side, at, at};
    insertRosterLocked(openHandle("createRoster"), roster);
    return roster;
}

void Database::updateRoster(const Roster& roster, core::UnixTime at) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    updateRosterLocked(handle_.get(), roster, at);
}

void Database::replaceRosterEntries(const std::vector<RosterEntry>& entries, const std::string& rosterID,
                                    core::UnixTime at) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    sqlite3* db = handle_.get();
    Transaction transaction(db);
    replaceRosterEntriesLocked(db, entries, rosterID, at);
    transaction.commit();
    ++rosterGeneration_;
}

void Database::deleteRoster(const std::string& id) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    sqlite3* db = handle_.get();
    Transaction transaction(db);
    for (std::string_view sql :
         {"DELETE FROM roster_entries WHERE roster_id = ?", "DELETE FROM rosters WHERE id = ?"}) {
        Statement statement = prepare(db, sql);
        statement.bindText(1, id);
        statement.stepDone();
    }
    transaction.commit();
    ++rosterGeneration_;
}

// --- vault manifest -----------------------------------------------------------------------------

std::vector<core::VaultManifest::Roster> Database::vaultManifestRosters() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    sqlite3* db = handle_.get();
    std::vector<core::VaultManifest::Roster> out;
    for (auto& r : listRostersLocked(db)) {
        core::VaultManifest::Roster m;
        m.id = std::move(r.id);
        m.name = std::move(r.name);
        m.team = std::move(r.team);
        m.sport = std::move(r.sport);
        m.season = std::move(r.season);
        m.side = std::move(r.side);
        m.createdAt = r.createdAt;
        m.updatedAt = r.updatedAt;
        for (auto& e : rosterEntriesLocked(db, m.id))
            m.entries.push_back({e.number, std::move(e.name), std::move(e.position)});
        out.push_back(std::move(m));
    }
    return out;
}

std::int64_t Database::mergeVaultManifestRosters(const std::vector<core::VaultManifest::Roster>& rosters) {
    std::lock_guard guard(mutex_);
    if (rosters.empty()) return 0;
    // With nothing local to compare against every manifest roster would be inserted.
    sqlite3* db = openHandle("createRoster");
    std::unordered_map<std::string, Roster> local;
    for (auto& r : listRostersLocked(db))
        local.emplace(r.id, std::move(r));

    std::int64_t count = 0;
    for (const auto& m : rosters) {
        std::vector<RosterEntry> entries;
        entries.reserve(m.entries.size());
        for (const auto& e : m.entries)
            entries.push_back({e.number, e.name, e.position});
        const Roster incoming{m.id, m.name, m.team, m.sport, m.season, m.side, m.createdAt, m.createdAt};

        const auto found = local.find(m.id);
        if (found != local.end() && !(m.updatedAt > found->second.updatedAt))
            continue; // local as new or newer
        // Fields and entries land together, so a failure never leaves a roster stamped with the
        // manifest's time over its old entries (which a later merge would then keep).
        Transaction transaction(db);
        if (found != local.end())
            updateRosterLocked(db, incoming, m.updatedAt);
        else
            insertRosterLocked(db, incoming);
        replaceRosterEntriesLocked(db, entries, m.id, m.updatedAt);
        transaction.commit();
        ++rosterGeneration_;
        ++count;
        // A repeated id later in the list compares against what was just written.
        Roster written = incoming;
        if (found != local.end()) written.createdAt = found->second.createdAt;
        written.updatedAt = m.updatedAt;
        local.insert_or_assign(m.id, std::move(written));
    }
    return count;
}

// --- vault manifest entities --------------------------------------------------------------------

std::int64_t Database::mergeVaultManifestEntities(const std::vector<core::Entity>& entities) {
    std::lock_guard guard(mutex_);
    if (entities.empty() || !handle_) return 0;
    sqlite3* db = handle_.get();
    // A failed read must not pass for an empty table: every manifest version would then overwrite
    // the index's own, newer or not.
    std::unordered_map<std::string, core::Entity> local;
    for (auto& e : entitiesLocked(db, true))
        local.emplace(e.id, std::move(e));

    std::int64_t written = 0;
    try {
        for (const auto& incoming : entities) {
            const auto found = local.find(incoming.id);
            core::Entity result =
                found == local.end() ? incoming : core::Entity::merged(found->second, incoming);
            if (found != local.end() && result == found->second) continue;
            writeEntityLocked(db, result);
            ++written;
            local.insert_or_assign(incoming.id, std::move(result));
        }
    } catch (...) {
        // Rows written before the failure stay; the cached suggestion request must still see them.
        if (written > 0) ++rosterGeneration_;
        throw;
    }
    if (written > 0) ++rosterGeneration_;
    return written;
}

} // namespace quillon::index
