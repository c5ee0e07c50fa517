// People, items and places (`entities`), their links to clips (`subject_links`) with the clip's
// "subject:" tag mirror, the roster lookups by jersey number, and the jersey numbers read in clips.
#include "index/tables/people/DatabaseEntities.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "index/db/Transaction.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::index {
namespace {

constexpr std::string_view kEntityColumns =
    "SELECT id, kind, name, aliases, deleted, created_at, updated_at, recognition_mode, jersey_binding "
    "FROM entities";

constexpr std::string_view kWriteEntitySQL =
    "INSERT INTO entities (id, kind, name, aliases, deleted, created_at, updated_at, recognition_mode, "
    "jersey_binding) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, name = excluded.name, aliases = excluded.aliases, "
    "deleted = excluded.deleted, created_at = excluded.created_at, updated_at = excluded.updated_at, "
    "recognition_mode = excluded.recognition_mode, jersey_binding = excluded.jersey_binding";

// ?6 says whether a best frame was given: without one an existing row keeps its own.
constexpr std::string_view kConfirmLinkSQL =
    "INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, best_t_ms, project_id, "
    "created_at, updated_at) VALUES (?1, ?2, 1, 0, ?3, ?4, ?5, ?5) "
    "ON CONFLICT(entity_id, asset_id) DO UPDATE SET confirmed = 1, "
    "best_t_ms = CASE WHEN ?6 = 1 THEN excluded.best_t_ms ELSE subject_links.best_t_ms END, "
    "project_id = COALESCE(excluded.project_id, subject_links.project_id), updated_at = excluded.updated_at";

constexpr std::string_view kSubjectTagPrefix = "subject:";
constexpr std::string_view kSubjectTagSource = "subject";

std::vector<std::string> decodeAliases(const std::optional<std::string>& text) {
    if (!text) return {};
    const auto parsed = core::json::parse(*text);
    if (!parsed || !parsed->is_array()) return {};
    std::vector<std::string> out;
    for (const auto& element : *parsed) {
        if (!element.is_string()) return {};
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<core::JerseyBinding> decodeBinding(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto parsed = core::json::parse(*text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto number = parsed->find("number");
    if (number == parsed->end() || !number->is_number_integer()) return std::nullopt;
    const auto scope = parsed->find("scope");
    if (scope != parsed->end() && !scope->is_null() && !scope->is_string()) return std::nullopt;
    return parsed->get<core::JerseyBinding>();
}

std::optional<core::Entity> entityRow(const Statement& row) {
    if (row.isNull(0)) return std::nullopt;
    return core::Entity(row.text(0), row.isNull(1) ? std::string(core::Entity::kindPerson) : row.text(1),
                        row.text(2), decodeAliases(row.optionalText(3)), row.text(7),
                        decodeBinding(row.optionalText(8)), row.int64(4) != 0, core::unixTime(row.real(5)),
                        core::unixTime(row.real(6)));
}

// A scope text: the team, else the roster's name, each trimmed; none when both are empty.
std::optional<std::string> rosterScope(const std::optional<std::string>& team,
                                       const std::string& rosterName) {
    if (team) {
        std::string t = core::text::trimmed(*team);
        if (!t.empty()) return t;
    }
    std::string n = core::text::trimmed(rosterName);
    if (!n.empty()) return n;
    return std::nullopt;
}

} // namespace

// --- entities -----------------------------------------------------------------------------------------

std::vector<core::Entity> DatabaseEntities::entities(Database::Access& access, bool includeDeleted) {
    if (!access.isOpen()) return {};
    std::string sql(kEntityColumns);
    if (!includeDeleted) sql += " WHERE deleted = 0";
    sql += " ORDER BY id";
    Statement statement = access.prepare(sql);
    std::vector<core::Entity> out;
    while (statement.step())
        if (auto entity = entityRow(statement)) out.push_back(std::move(*entity));
    return out;
}

std::vector<core::Entity> DatabaseEntities::entities(bool includeDeleted) {
    Database::Access access(database_);
    return entities(access, includeDeleted);
}

std::optional<core::Entity> DatabaseEntities::entity(std::string_view id) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    Statement statement = access.prepare(std::string(kEntityColumns) + " WHERE id = ?");
    statement.bindText(1, core::text::lowercased(id));
    if (!statement.step()) return std::nullopt;
    return entityRow(statement);
}

void DatabaseEntities::writeEntity(Database::Access& access, const core::Entity& entity) {
    std::optional<std::string> aliases;
    if (!entity.aliases.empty()) {
        try {
            aliases = core::json::encode(nlohmann::json(entity.aliases));
        } catch (const std::exception&) {
            aliases = "[]";
        }
    }
    std::optional<std::string> binding;
    if (entity.jerseyBinding) {
        try {
            binding = core::json::encode(nlohmann::json(*entity.jerseyBinding));
        } catch (const std::exception&) {
            binding.reset();
        }
    }
    Statement statement = access.prepare(kWriteEntitySQL);
    statement.bindText(1, entity.id);
    statement.bindText(2, entity.kind);
    statement.bindText(3, entity.name);
    if (aliases)
        statement.bindText(4, *aliases);
    else
        statement.bindNull(4);
    statement.bindInt64(5, entity.deleted ? 1 : 0);
    statement.bindDouble(6, core::unixSeconds(entity.createdAt));
    statement.bindDouble(7, core::unixSeconds(entity.updatedAt));
    if (entity.recognitionMode.empty())
        statement.bindNull(8);
    else
        statement.bindText(8, entity.recognitionMode);
    if (binding)
        statement.bindText(9, *binding);
    else
        statement.bindNull(9);
    statement.stepDone();
}

void DatabaseEntities::upsertEntity(const core::Entity& entity) {
    Database::Access access(database_);
    access.connection("upsertEntity");
    writeEntity(access, entity);
    access.bumpRosterGeneration();
    access.changed(TableGroup::people);
}

// --- subject links ------------------------------------------------------------------------------------

bool DatabaseEntities::confirmSubjectPresence(Database::Access& access, std::string_view entityID,
                                              const core::AssetID& assetID,
                                              std::optional<std::int64_t> bestTMs,
                                              const std::optional<std::string>& projectID) {
    sqlite3* db = access.connection("confirmSubjectPresence");
    Statement statement = access.prepare(kConfirmLinkSQL);
    statement.bindText(1, core::text::lowercased(entityID));
    statement.bindText(2, assetID.rawValue());
    statement.bindInt64(3, bestTMs.value_or(0));
    if (projectID)
        statement.bindText(4, core::text::lowercased(*projectID));
    else
        statement.bindNull(4);
    statement.bindDouble(5, access.database().nowSeconds());
    statement.bindInt64(6, bestTMs ? 1 : 0);
    statement.stepDone();
    const bool rowChanged = sqlite3_changes(db) > 0;
    const bool mirrorChanged = reconcileSubjectTagMirror(access, assetID);
    return rowChanged || mirrorChanged;
}

bool DatabaseEntities::confirmSubjectPresence(std::string_view entityID, const core::AssetID& assetID,
                                              std::optional<std::int64_t> bestTMs,
                                              const std::optional<std::string>& projectID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    sqlite3* db = access.connection("confirmSubjectPresence");
    // The link and its tags change together.
    if (!sqlite3_get_autocommit(db)) {
        const bool changed = confirmSubjectPresence(access, entityID, assetID, bestTMs, projectID);
        if (changed) access.changed(TableGroup::people, {assetID});
        return changed;
    }
    Transaction transaction(db);
    const bool changed = confirmSubjectPresence(access, entityID, assetID, bestTMs, projectID);
    transaction.commit();
    if (changed) access.changed(TableGroup::people, {assetID});
    return changed;
}

bool DatabaseEntities::reconcileSubjectTagMirror(Database::Access& access, const core::AssetID& assetID) {
    std::set<std::string> desired;
    {
        Statement statement =
            access.prepare("SELECT e.name FROM subject_links l JOIN entities e ON e.id = l.entity_id "
                           "WHERE l.asset_id = ? AND l.confirmed = 1 AND e.deleted = 0 AND e.name <> ''");
        statement.bindText(1, assetID.rawValue());
        while (statement.step())
            desired.insert(std::string(kSubjectTagPrefix) + statement.text(0));
    }
    std::set<std::string> current;
    {
        Statement statement =
            access.prepare("SELECT DISTINCT tag FROM tags WHERE asset_id = ? AND source = ?");
        statement.bindText(1, assetID.rawValue());
        statement.bindText(2, kSubjectTagSource);
        while (statement.step())
            current.insert(statement.text(0));
    }
    if (desired == current) return false;

    {
        Statement remove =
            access.prepare("DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE AND source = ?");
        for (const std::string& tag : current) {
            if (desired.count(tag)) continue;
            remove.reset();
            remove.bindText(1, assetID.rawValue());
            remove.bindText(2, tag);
            remove.bindText(3, kSubjectTagSource);
            remove.stepDone();
            access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
        }
    }
    // Every desired tag, not only the missing ones: a case-insensitive delete above may have taken a
    // desired tag along with a stale variant of it.
    const double appliedAt = access.database().nowSeconds();
    Statement insert =
        access.prepare("INSERT OR IGNORE INTO tags (asset_id, tag, source, applied_at) VALUES (?, ?, ?, ?)");
    for (const std::string& tag : desired) {
        insert.reset();
        insert.bindText(1, assetID.rawValue());
        insert.bindText(2, tag);
        insert.bindText(3, kSubjectTagSource);
        insert.bindDouble(4, appliedAt);
        insert.stepDone();
    }
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    return true;
}

bool DatabaseEntities::removeSubjectLink(std::string_view entityID, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    sqlite3* db = access.connection("removeSubjectLink");
    Statement statement = access.prepare("DELETE FROM subject_links WHERE entity_id = ? AND asset_id = ?");
    statement.bindText(1, core::text::lowercased(entityID));
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
    const bool removed = sqlite3_changes(db) > 0;
    if (removed) access.changed(TableGroup::people, {assetID});
    return removed;
}

bool DatabaseEntities::reconcileSubjectTagMirror(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    sqlite3* db = access.connection("reconcileSubjectTagMirror");
    if (!sqlite3_get_autocommit(db)) {
        const bool changed = reconcileSubjectTagMirror(access, assetID);
        if (changed) access.changed(TableGroup::people, {assetID});
        return changed;
    }
    Transaction transaction(db);
    const bool changed = reconcileSubjectTagMirror(access, assetID);
    transaction.commit();
    if (changed) access.changed(TableGroup::people, {assetID});
    return changed;
}

std::unordered_set<core::AssetID> DatabaseEntities::assetIDsWithConfirmedSubjectLinks() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT DISTINCT asset_id FROM subject_links WHERE confirmed = 1");
    std::unordered_set<core::AssetID> out;
    while (statement.step())
        if (!statement.isNull(0)) out.insert(core::AssetID(statement.text(0)));
    return out;
}

std::vector<SubjectLink> DatabaseEntities::subjectLinks(Database::Access& access, std::string_view entityID,
                                                        const std::optional<std::string>& projectID,
                                                        bool undecidedOnly) {
    if (!access.isOpen()) return {};
    std::string sql = "SELECT entity_id, asset_id, confirmed, confidence, best_t_ms, project_id, created_at, "
                      "updated_at FROM subject_links WHERE entity_id = ?";
    if (projectID) sql += " AND project_id = ?";
    if (undecidedOnly) sql += " AND confirmed = 0";
    sql += " ORDER BY confidence DESC, asset_id";
    Statement statement = access.prepare(sql);
    statement.bindText(1, core::text::lowercased(entityID));
    if (projectID) statement.bindText(2, core::text::lowercased(*projectID));
    std::vector<SubjectLink> out;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1)) continue;
        out.push_back(SubjectLink{statement.text(0), core::AssetID(statement.text(1)), statement.int64(2),
                                  statement.real(3), statement.int64(4), statement.optionalText(5),
                                  core::unixTime(statement.real(6)), core::unixTime(statement.real(7))});
    }
    return out;
}

std::vector<SubjectLink> DatabaseEntities::subjectLinks(std::string_view entityID,
                                                        const std::optional<std::string>& projectID,
                                                        bool undecidedOnly) {
    Database::Access access(database_);
    return subjectLinks(access, entityID, projectID, undecidedOnly);
}

// --- rosters by jersey number -------------------------------------------------------------------------

std::vector<DatabaseEntities::RosterMatch>
DatabaseEntities::athletesForJersey(Database::Access& access, std::int64_t number,
                                    const std::optional<std::vector<std::string>>& inRosters) {
    if (!access.isOpen()) return {};
    std::string sql = "SELECT r.id, r.name, r.side, e.number, e.name, e.position FROM roster_entries e "
                      "JOIN rosters r ON r.id = e.roster_id WHERE e.number = ?";
    const bool filtered = inRosters && !inRosters->empty();
    if (filtered) {
        sql += " AND e.roster_id IN (";
        for (std::size_t i = 0; i < inRosters->size(); ++i)
            sql += i == 0 ? "?" : ", ?";
        sql += ")";
    }
    sql += " ORDER BY r.side, r.name COLLATE NOCASE, e.name COLLATE NOCASE";
    Statement statement = access.prepare(sql);
    statement.bindInt64(1, number);
    if (filtered)
        for (std::size_t i = 0; i < inRosters->size(); ++i)
            statement.bindText(static_cast<int>(i) + 2, (*inRosters)[i]);
    std::vector<RosterMatch> out;
    while (statement.step())
        out.push_back(RosterMatch{statement.text(0), statement.text(1), statement.optionalText(2),
                                  statement.int64(3), statement.text(4), statement.optionalText(5)});
    return out;
}

std::vector<DatabaseEntities::RosterMatch>
DatabaseEntities::athletesForJersey(std::int64_t number,
                                    const std::optional<std::vector<std::string>>& inRosters) {
    Database::Access access(database_);
    return athletesForJersey(access, number, inRosters);
}

DatabaseEntities::RosterAthletes DatabaseEntities::rosterAthletes(Database::Access& access,
                                                                  std::int64_t wearing) {
    RosterAthletes out;
    if (!access.isOpen()) return out;
    const std::vector<RosterMatch> matches = athletesForJersey(access, wearing, std::nullopt);
    std::vector<std::string> folded;
    std::optional<Statement> rosterRead;
    for (const RosterMatch& match : matches) {
        std::string name = core::text::trimmed(match.name);
        if (name.empty()) continue;
        std::string key = core::text::caseFold(name);
        if (std::find(folded.begin(), folded.end(), key) == folded.end()) {
            folded.push_back(std::move(key));
            out.names.push_back(std::move(name));
        }
        if (out.scope) continue;
        if (!rosterRead) rosterRead.emplace(access.prepare("SELECT team, name FROM rosters WHERE id = ?"));
        rosterRead->reset();
        rosterRead->bindText(1, match.rosterID);
        if (rosterRead->step()) out.scope = rosterScope(rosterRead->optionalText(0), rosterRead->text(1));
    }
    return out;
}

DatabaseEntities::RosterAthletes DatabaseEntities::rosterAthletes(std::int64_t wearing) {
    Database::Access access(database_);
    return rosterAthletes(access, wearing);
}

std::optional<core::JerseyBinding> DatabaseEntities::rosterJerseyBinding(Database::Access& access,
                                                                         std::string_view forAthleteName) {
    if (!access.isOpen()) return std::nullopt;
    const std::string name = core::text::trimmed(forAthleteName);
    if (name.empty()) return std::nullopt;
    const std::string key = core::text::caseFold(name);
    // Names are compared after full case folding in C++ (SQLite's NOCASE folds ASCII only).
    Statement statement = access.prepare("SELECT e.number, r.team, r.name, e.name FROM roster_entries e "
                                         "JOIN rosters r ON r.id = e.roster_id "
                                         "ORDER BY e.number, r.name COLLATE NOCASE");
    std::optional<core::JerseyBinding> first;
    std::set<std::int64_t> numbers;
    while (statement.step()) {
        if (core::text::caseFold(statement.text(3)) != key) continue;
        numbers.insert(statement.int64(0));
        if (!first)
            first = core::JerseyBinding{statement.int64(0),
                                        rosterScope(statement.optionalText(1), statement.text(2))};
    }
    if (numbers.size() != 1 || first->number == 0) return std::nullopt;
    return first;
}

std::optional<core::JerseyBinding> DatabaseEntities::rosterJerseyBinding(std::string_view forAthleteName) {
    Database::Access access(database_);
    return rosterJerseyBinding(access, forAthleteName);
}

// --- jersey numbers read in clips ---------------------------------------------------------------------

std::vector<DatabaseEntities::NumberedSubjectRow>
DatabaseEntities::numberedSubjects(Database::Access& access, const core::AssetID& assetID) {
    Statement statement =
        access.prepare("SELECT number, confidence, frames_seen, detected_at FROM numbered_subjects "
                       "WHERE asset_id = ? ORDER BY frames_seen DESC, confidence DESC, number ASC");
    statement.bindText(1, assetID.rawValue());
    std::vector<NumberedSubjectRow> out;
    while (statement.step())
        out.push_back(NumberedSubjectRow{statement.int64(0), statement.real(1), statement.int64(2),
                                         core::unixTime(statement.real(3))});
    return out;
}

std::vector<DatabaseEntities::NumberedSubjectRow>
DatabaseEntities::numberedSubjects(const core::AssetID& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return numberedSubjects(access, id);
}

std::unordered_map<core::AssetID, DatabaseEntities::NumberedSubjectRow>
DatabaseEntities::topNumberedSubjectByAsset() {
    Database::Access access(database_);
    access.connection("topNumberedSubjectByAsset");
    Statement statement =
        access.prepare("SELECT asset_id, number, confidence, frames_seen, detected_at FROM numbered_subjects "
                       "ORDER BY asset_id, frames_seen DESC, confidence DESC, number ASC");
    std::unordered_map<core::AssetID, NumberedSubjectRow> out;
    while (statement.step())
        out.try_emplace(core::AssetID(statement.text(0)),
                        NumberedSubjectRow{statement.int64(1), statement.real(2), statement.int64(3),
                                           core::unixTime(statement.real(4))});
    return out;
}

} // namespace quillon::index
