#pragma once

#include "core/projects/VaultManifest.h"
#include "core/subjects/Entity.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// Team rosters and their entries, and the merges of a volume's vault manifest (rosters, entities) into
// its index. When closed, createRoster (and a merge that has rosters to write) throws
// execFailed(-1, "db closed", "createRoster"); the other operations answer empty or do nothing.
// Deleting a roster, replacing its entries and merging manifest rosters or entities raise
// rosterGeneration() after each commit.
class DatabaseRosters {
public:
    explicit DatabaseRosters(Database& database) : database_(database) {}

    // The manifest's roster type; reads of the roster rows alone leave `entries` empty.
    using Roster = core::VaultManifest::Roster;
    using RosterEntry = core::VaultManifest::Roster::Entry;

    // By name without regard to ASCII case, then creation time.
    std::vector<Roster> listRosters();
    // By number, then name without regard to ASCII case.
    std::vector<RosterEntry> rosterEntries(const std::string& rosterID);
    std::optional<Roster> roster(const std::string& id);
    // Inserts the row with both times set to `at`; no entries.
    Roster createRoster(const std::string& name, const std::optional<std::string>& team,
                        const std::optional<std::string>& sport, const std::optional<std::string>& season,
                        const std::optional<std::string>& side, const std::string& id, core::UnixTime at);
    // Name, team, sport, season and side from `roster`, updated_at = `at`; a missing row is no error.
    void updateRoster(const Roster& roster, core::UnixTime at);
    // In one transaction: the roster's entries become `entries` (in order) and its updated_at `at`.
    void replaceRosterEntries(const std::vector<RosterEntry>& entries, const std::string& rosterID,
                              core::UnixTime at);
    // The roster and its entries, in one transaction.
    void deleteRoster(const std::string& id);
    // Every roster (listRosters order) with its entries, in the vault manifest's form.
    std::vector<core::VaultManifest::Roster> vaultManifestRosters();
    // Per manifest roster, in one transaction each: a strictly newer one replaces the local roster's
    // fields and entries (its id and creation time kept), a new one is inserted; returns how many were
    // written. Nothing is deleted. The first failure is thrown; rosters written before it stay.
    std::int64_t mergeVaultManifestRosters(const std::vector<core::VaultManifest::Roster>& rosters);
    // Writes each manifest entity the index lacks, and Entity::merged of both versions where that
    // differs from the index's; returns the number written. The first failure is thrown; entities
    // written before it stay (and still raise rosterGeneration()).
    std::int64_t mergeVaultManifestEntities(const std::vector<core::Entity>& entities);

    // Reads for code that holds the index inside its own operation; each throws on any failure (and
    // execFailed(-1, "db closed", ...) when closed): their results decide writes.
    static std::vector<Roster> listRosters(Database::Access& access);
    static std::vector<RosterEntry> rosterEntries(Database::Access& access, const std::string& rosterID);
    // The roster row alone; none without one.
    static std::optional<Roster> roster(Database::Access& access, const std::string& id);

private:
    static void insertRoster(Database::Access& access, const Roster& roster);
    // True when the row was there.
    static bool updateRoster(Database::Access& access, const Roster& roster, core::UnixTime at);
    // Inside the caller's transaction.
    static void replaceRosterEntries(Database::Access& access, const std::vector<RosterEntry>& entries,
                                     const std::string& rosterID, core::UnixTime at);

    Database& database_;
};

} // namespace quillon::index
