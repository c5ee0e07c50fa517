// Team rosters, and the merges of a volume's vault manifest (rosters, entities) into its index.
#include "index/tables/people/DatabaseRosters.h"

#include "index/db/Transaction.h"
#include "index/tables/people/DatabaseEntities.h"

#include <sqlite3.h>

#include <unordered_map>
#include <utility>

namespace quillon::index {
namespace {

using Roster = DatabaseRosters::Roster;
using RosterEntry = DatabaseRosters::RosterEntry;

constexpr std::string_view kRosterColumns =
    "SELECT id, name, team, sport, season, side, created_at, updated_at "
    "FROM rosters";

Roster rosterFromRow(const Statement& row) {
    Roster r;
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

// --- connection-level forms (reads throw: their results decide writes) --------------------------

std::vector<Roster> DatabaseRosters::listRosters(Database::Access& access) {
    Statement statement =
        access.prepare(std::string(kRosterColumns) + " ORDER BY name COLLATE NOCASE, created_at");
    std::vector<Roster> out;
    while (statement.step())
        if (!statement.isNull(0)) out.push_back(rosterFromRow(statement));
    return out;
}

std::vector<RosterEntry> DatabaseRosters::rosterEntries(Database::Access& access,
                                                        const std::string& rosterID) {
    Statement statement =
        access.prepare("SELECT number, name, position FROM roster_entries WHERE roster_id = ? "
                       "ORDER BY number, name COLLATE NOCASE");
    statement.bindText(1, rosterID);
    std::vector<RosterEntry> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.text(1), statement.optionalText(2)});
    return out;
}

std::optional<Roster> DatabaseRosters::roster(Database::Access& access, const std::string& id) {
    Statement statement = access.prepare(std::string(kRosterColumns) + " WHERE id = ?");
    statement.bindText(1, id);
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return rosterFromRow(statement);
}

void DatabaseRosters::insertRoster(Database::Access& access, const Roster& roster) {
    Statement statement =
        access.prepare("INSERT INTO rosters (id, name, team, sport, season, side, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bindText(1, roster.id);
    statement.bindText(2, roster.name);
    statement.bindOptionalText(3, roster.team);
    statement.bindOptionalText(4, roster.sport);
    statement.bindOptionalText(5, roster.season);
    statement.bindOptionalText(6, roster.side);
    statement.bindDouble(7, core::unixSeconds(roster.createdAt));
    statement.bindDouble(8, core::unixSeconds(roster.updatedAt));
    statement.stepDone();
}

bool DatabaseRosters::updateRoster(Database::Access& access, const Roster& roster, core::UnixTime at) {
    Statement statement =
        access.prepare("UPDATE rosters SET name = ?, team = ?, sport = ?, season = ?, side = ?, "
                       "updated_at = ? WHERE id = ?");
    statement.bindText(1, roster.name);
    statement.bindOptionalText(2, roster.team);
    statement.bindOptionalText(3, roster.sport);
    statement.bindOptionalText(4, roster.season);
    statement.bindOptionalText(5, roster.side);
    statement.bindDouble(6, core::unixSeconds(at));
    statement.bindText(7, roster.id);
    statement.stepDone();
    return sqlite3_changes(access.connection("updateRoster")) > 0;
}

void DatabaseRosters::replaceRosterEntries(Database::Access& access, const std::vector<RosterEntry>& entries,
                                           const std::string& rosterID, core::UnixTime at) {
    {
        Statement clear = access.prepare("DELETE FROM roster_entries WHERE roster_id = ?");
        clear.bindText(1, rosterID);
        clear.stepDone();
    }
    if (!entries.empty()) {
        Statement insert = access.prepare(
            "INSERT INTO roster_entries (roster_id, number, name, position) VALUES (?, ?, ?, ?)");
        for (const auto& entry : entries) {
            insert.bindText(1, rosterID);
            insert.bindInt64(2, entry.number);
            insert.bindText(3, entry.name);
            insert.bindOptionalText(4, entry.position);
            insert.stepDone();
            insert.reset();
        }
    }
    Statement stamp = access.prepare("UPDATE rosters SET updated_at = ? WHERE id = ?");
    stamp.bindDouble(1, core::unixSeconds(at));
    stamp.bindText(2, rosterID);
    stamp.stepDone();
}

// --- rosters ------------------------------------------------------------------------------------

std::vector<Roster> DatabaseRosters::listRosters() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return listRosters(access);
}

std::vector<RosterEntry> DatabaseRosters::rosterEntries(const std::string& rosterID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return rosterEntries(access, rosterID);
}

std::optional<Roster> DatabaseRosters::roster(const std::string& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return roster(access, id);
}

Roster DatabaseRosters::createRoster(const std::string& name, const std::optional<std::string>& team,
                                     const std::optional<std::string>& sport,
                                     const std::optional<std::string>& season,
                                     const std::optional<std::string>& side, const std::string& id,
                                     core::UnixTime at) {
    Database::Access access(database_);
    access.connection("createRoster");
    const Roster roster{id, name, team, sport, season, side, at, at, {}};
    insertRoster(access, roster);
    access.changed(TableGroup::people);
    return roster;
}

void DatabaseRosters::updateRoster(const Roster& roster, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    if (updateRoster(access, roster, at)) access.changed(TableGroup::people);
}

void DatabaseRosters::replaceRosterEntries(const std::vector<RosterEntry>& entries,
                                           const std::string& rosterID, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Transaction transaction(access.connection("replaceRosterEntries"));
    replaceRosterEntries(access, entries, rosterID, at);
    transaction.commit();
    access.bumpRosterGeneration();
    access.changed(TableGroup::people);
}

void DatabaseRosters::deleteRoster(const std::string& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    sqlite3* db = access.connection("deleteRoster");
    Transaction transaction(db);
    int deleted = 0;
    for (std::string_view sql :
         {"DELETE FROM roster_entries WHERE roster_id = ?", "DELETE FROM rosters WHERE id = ?"}) {
        Statement statement = access.prepare(sql);
        statement.bindText(1, id);
        statement.stepDone();
        deleted += sqlite3_changes(db);
    }
    transaction.commit();
    access.bumpRosterGeneration();
    if (deleted > 0) access.changed(TableGroup::people);
}

// --- vault manifest -----------------------------------------------------------------------------

std::vector<core::VaultManifest::Roster> DatabaseRosters::vaultManifestRosters() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<core::VaultManifest::Roster> out = listRosters(access);
    for (Roster& r : out)
        r.entries = rosterEntries(access, r.id);
    return out;
}

std::int64_t
DatabaseRosters::mergeVaultManifestRosters(const std::vector<core::VaultManifest::Roster>& rosters) {
    Database::Access access(database_);
    if (rosters.empty()) return 0;
    // With nothing local to compare against every manifest roster would be inserted.
    sqlite3* db = access.connection("createRoster");
    std::unordered_map<std::string, Roster> local;
    for (auto& r : listRosters(access))
        local.emplace(r.id, std::move(r));

    std::int64_t count = 0;
    for (const auto& m : rosters) {
        const Roster incoming{m.id, m.name, m.team, m.sport, m.season, m.side, m.createdAt, m.createdAt, {}};

        const auto found = local.find(m.id);
        if (found != local.end() && !(m.updatedAt > found->second.updatedAt))
            continue; // local as new or newer
        // Fields and entries land together, so a failure never leaves a roster stamped with the
        // manifest's time over its old entries (which a later merge would then keep).
        Transaction transaction(db);
        if (found != local.end())
            updateRoster(access, incoming, m.updatedAt);
        else
            insertRoster(access, incoming);
        replaceRosterEntries(access, m.entries, m.id, m.updatedAt);
        transaction.commit();
        access.bumpRosterGeneration();
        access.changed(TableGroup::people);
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

std::int64_t DatabaseRosters::mergeVaultManifestEntities(const std::vector<core::Entity>& entities) {
    Database::Access access(database_);
    if (entities.empty() || !access.isOpen()) return 0;
    // A failed read must not pass for an empty table: every manifest version would then overwrite
    // the index's own, newer or not.
    std::unordered_map<std::string, core::Entity> local;
    for (auto& e : DatabaseEntities::entities(access, true))
        local.emplace(e.id, std::move(e));

    std::int64_t written = 0;
    try {
        for (const auto& incoming : entities) {
            const auto found = local.find(incoming.id);
            core::Entity result =
                found == local.end() ? incoming : core::Entity::merged(found->second, incoming);
            if (found != local.end() && result == found->second) continue;
            DatabaseEntities::writeEntity(access, result);
            ++written;
            local.insert_or_assign(incoming.id, std::move(result));
        }
    } catch (...) {
        // Rows written before the failure stay; the cached suggestion request must still see them.
        if (written > 0) {
            access.bumpRosterGeneration();
            access.changed(TableGroup::people);
        }
        throw;
    }
    if (written > 0) {
        access.bumpRosterGeneration();
        access.changed(TableGroup::people);
    }
    return written;
}

} // namespace quillon::index
