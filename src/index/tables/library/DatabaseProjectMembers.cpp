// The project members cache (`project_members`) and the small helpers beside it.
#include "index/tables/library/DatabaseProjectMembers.h"

#include "index/db/Database.h"
#include "index/db/SqlHelpers.h"

#include "core/common/Text.h"
#include "index/db/Transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace quillon::index {

std::vector<DatabaseProjectMembers::ProjectMemberRef>
DatabaseProjectMembers::projectMemberRefs(const core::ClipProject& project) {
    if (project.deleted) return {};
    std::vector<ProjectMemberRef> kept;
    std::unordered_map<std::string, std::size_t> slotOfKey;
    for (const auto& member : project.livePins()) {
        if (!member.assetContentKey || member.assetContentKey->empty()) continue;
        ProjectMemberRef ref{*member.assetContentKey,
                             member.pathHint.empty() ? std::nullopt
                                                     : std::optional<std::string>(member.pathHint),
                             member.updatedAt};
        const auto [slot, inserted] = slotOfKey.emplace(ref.contentKey, kept.size());
        if (inserted)
            kept.push_back(std::move(ref));
        else if (ref.updatedAt > kept[slot->second].updatedAt)
            kept[slot->second] = std::move(ref);
    }
    std::sort(kept.begin(), kept.end(), [](const ProjectMemberRef& a, const ProjectMemberRef& b) {
        return a.contentKey < b.contentKey;
    });
    return kept;
}

namespace {

// Prepares `sql`, binds the texts to 1, 2, ..., steps once to done (stepFailed otherwise).
void execBoundProjectMembers(Database::Access& access, std::string_view sql,
                             const std::vector<std::string>& bindText) {
    Statement statement = access.prepare(sql);
    for (std::size_t i = 0; i < bindText.size(); ++i)
        statement.bindText(static_cast<int>(i + 1), bindText[i]);
    statement.stepDone();
}

} // namespace

void DatabaseProjectMembers::upsertProjectMembers(const std::string& projectID,
                                                  const std::vector<ProjectMemberRef>& members) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    sqlite3* db = access.connection("upsertProjectMembers");
    const std::string id = core::text::lowercased(projectID);
    Transaction transaction(db);
    execBoundProjectMembers(access, "DELETE FROM project_members WHERE project_id = ?", {id});
    if (!members.empty()) {
        // No conflict clause: a repeated content key fails the whole replacement.
        Statement insert = access.prepare("INSERT INTO project_members (project_id, content_key, path_hint, "
                                          "updated_at) VALUES (?, ?, ?, ?)");
        for (const auto& member : members) {
            insert.reset();
            sqlite3_clear_bindings(insert.get());
            insert.bindText(1, id);
            insert.bindText(2, member.contentKey);
            if (member.pathHint)
                insert.bindText(3, *member.pathHint);
            else
                insert.bindNull(3);
            insert.bindDouble(4, core::unixSeconds(member.updatedAt));
            insert.stepDone();
        }
    }
    transaction.commit();
}

void DatabaseProjectMembers::deleteProjectMembers(const std::string& projectID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    execBoundProjectMembers(access, "DELETE FROM project_members WHERE project_id = ?",
                            {core::text::lowercased(projectID)});
}

std::vector<std::string> DatabaseProjectMembers::projectIDs(const std::string& forContentKey) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare(
        "SELECT project_id FROM project_members WHERE content_key = ? ORDER BY project_id ASC");
    statement.bindText(1, forContentKey);
    std::vector<std::string> out;
    while (statement.step())
        if (!statement.isNull(0)) out.push_back(statement.text(0));
    return out;
}

std::vector<std::string> DatabaseProjectMembers::contentKeys(const std::string& inProject) {
    return contentKeys(std::set<std::string>{inProject});
}

std::vector<std::string> DatabaseProjectMembers::contentKeys(const std::set<std::string>& inProjects) {
    Database::Access access(database_);
    if (!access.isOpen() || inProjects.empty()) return {};
    std::set<std::string> lowered;
    for (const auto& id : inProjects)
        lowered.insert(core::text::lowercased(id));
    std::set<std::string> keys;
    access.forEachIdChunk("SELECT DISTINCT content_key FROM project_members WHERE project_id IN (",
                          ") ORDER BY content_key", {},
                          std::vector<std::string>(lowered.begin(), lowered.end()), Database::kChunkSize,
                          [&](Statement& statement) {
                              if (!statement.isNull(0)) keys.insert(statement.text(0));
                          });
    return {keys.begin(), keys.end()};
}

std::vector<DatabaseProjectMembers::ProjectMemberRef>
DatabaseProjectMembers::projectMembers(const std::string& projectID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT content_key, path_hint, updated_at FROM project_members "
                                         "WHERE project_id = ? ORDER BY content_key ASC");
    statement.bindText(1, core::text::lowercased(projectID));
    std::vector<ProjectMemberRef> out;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        out.push_back({statement.text(0), statement.optionalText(1),
                       core::unixTime(statement.optionalReal(2).value_or(0))});
    }
    return out;
}

std::vector<DatabaseProjectMembers::ProjectMemberSummary>
DatabaseProjectMembers::projectIDsWithCachedMembers() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement =
        access.prepare("SELECT project_id, COUNT(*) AS n, MIN(path_hint) FROM project_members "
                       "GROUP BY project_id ORDER BY n DESC");
    std::vector<ProjectMemberSummary> out;
    while (statement.step())
        if (!statement.isNull(0))
            out.push_back({statement.text(0), statement.int64(1), statement.optionalText(2)});
    return out;
}

bool DatabaseProjectMembers::carriesAssetIndex() {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    try {
        return tableExists(access, "assets");
    } catch (const DatabaseError&) {
        return false;
    }
}

std::vector<std::vector<std::string>> DatabaseProjectMembers::chunked(const std::vector<std::string>& values,
                                                                      std::size_t size) {
    if (size == 0) throw std::invalid_argument("chunk size must be at least 1");
    std::vector<std::vector<std::string>> out;
    for (std::size_t start = 0; start < values.size(); start += size)
        out.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(start),
                         values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), start + size)));
    return out;
}

} // namespace quillon::index
