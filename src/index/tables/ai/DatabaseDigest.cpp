// Project digest rows: the raw digest reply per project and the field proposals per clip.
#include "index/tables/ai/DatabaseDigest.h"

#include "core/common/Text.h"
#include "index/db/Transaction.h"
#include "index/db/WholeSeconds.h"

namespace quillon::index {
namespace {

std::string projectKey(const std::string& projectID) {
    return core::text::lowercased(projectID);
}

} // namespace

void DatabaseDigest::storeProjectDigest(const std::string& projectID, const std::string& rawReply,
                                        const std::optional<std::string>& model, core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    const std::int64_t createdAt = requiredWholeSeconds(at);
    Statement statement =
        access.prepare("INSERT INTO project_digest (project_id, raw_reply, model, created_at) "
                       "VALUES (?, ?, ?, ?) ON CONFLICT(project_id) DO UPDATE SET "
                       "raw_reply = excluded.raw_reply, model = excluded.model, "
                       "created_at = excluded.created_at");
    statement.bindText(1, projectKey(projectID));
    statement.bindText(2, rawReply);
    statement.bindOptionalText(3, model);
    statement.bindInt64(4, createdAt);
    statement.stepDone();
    access.changed(TableGroup::ai);
}

std::optional<DatabaseDigest::ProjectDigestRecord>
DatabaseDigest::projectDigestRecord(const std::string& projectID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    Statement statement =
        access.prepare("SELECT raw_reply, model, created_at FROM project_digest WHERE project_id = ?");
    statement.bindText(1, projectKey(projectID));
    if (!statement.step()) return std::nullopt;
    return ProjectDigestRecord{statement.text(0), statement.optionalText(1),
                               core::unixTime(static_cast<double>(statement.int64(2)))};
}

void DatabaseDigest::replaceDigestSuggestions(const std::string& projectID,
                                              const std::vector<DigestSuggestionRow>& rows,
                                              core::UnixTime at) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    sqlite3* db = access.connection("replaceDigestSuggestions");
    const std::string project = projectKey(projectID);
    const std::int64_t createdAt = requiredWholeSeconds(at);
    // All or none: a failed insert must not leave the project with its old proposals deleted.
    Transaction transaction(db);
    {
        Statement clear = access.prepare("DELETE FROM digest_suggestions WHERE project_id = ?");
        clear.bindText(1, project);
        clear.stepDone();
    }
    Statement insert =
        access.prepare("INSERT INTO digest_suggestions (project_id, asset_id, field_key, current_value, "
                       "suggested_value, why, created_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT(project_id, asset_id, field_key) DO UPDATE SET "
                       "current_value = excluded.current_value, suggested_value = "
                       "excluded.suggested_value, why = excluded.why, created_at = excluded.created_at");
    for (const auto& row : rows) {
        insert.bindText(1, project);
        insert.bindText(2, row.assetID.rawValue());
        insert.bindText(3, row.fieldKey);
        insert.bindOptionalText(4, row.currentValue);
        insert.bindText(5, row.suggestedValue);
        insert.bindOptionalText(6, row.why);
        insert.bindInt64(7, createdAt);
        insert.stepDone();
        insert.reset();
    }
    transaction.commit();
    access.changed(TableGroup::ai);
}

std::vector<DatabaseDigest::DigestSuggestionRow>
DatabaseDigest::digestSuggestions(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return digestSuggestions(access, assetID);
}

std::vector<DatabaseDigest::DigestSuggestionRow>
DatabaseDigest::digestSuggestions(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT project_id, field_key, current_value, suggested_value, why "
                                         "FROM digest_suggestions WHERE asset_id = ? "
                                         "ORDER BY project_id, field_key");
    statement.bindText(1, assetID.rawValue());
    std::vector<DigestSuggestionRow> out;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1) || statement.isNull(3)) continue;
        out.push_back(DigestSuggestionRow{statement.text(0), assetID, statement.text(1),
                                          statement.optionalText(2), statement.text(3),
                                          statement.optionalText(4)});
    }
    return out;
}

} // namespace quillon::index
