#include "index/tables/people/DatabaseSubjectAnchors.h"

#include "core/common/Text.h"
#include "index/db/DatabaseError.h"

namespace quillon::index {

std::vector<core::SubjectAnchor> DatabaseSubjectAnchors::subjectAnchors(const std::optional<std::string>& entityID,
                                                                        const std::optional<core::AssetID>& assetID,
                                                                        const std::optional<std::string>& projectID,
                                                                        bool includeDeleted) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::string sql = "SELECT id, entity_id, asset_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, polarity, model, "
                      "norm_version, pending, source, deleted, created_at, updated_at FROM subject_anchors WHERE 1=1";
    std::vector<std::string> binds;
    if (entityID) {
        sql += " AND entity_id = ?";
        binds.push_back(core::text::lowercased(*entityID));
    }
    if (assetID) {
        sql += " AND asset_id = ?";
        binds.push_back(assetID->rawValue());
    }
    if (projectID) {
        sql += " AND project_id = ?";
        binds.push_back(*projectID);
    }
    if (!includeDeleted) sql += " AND deleted = 0";
    sql += " ORDER BY id";
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare(sql));
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::prepareFailed) throw;
        return {};
    }
    for (std::size_t i = 0; i < binds.size(); ++i)
        statement->bindText(static_cast<int>(i) + 1, binds[i]);
    std::vector<core::SubjectAnchor> out;
    while (statement->step()) {
        if (statement->isNull(0) || statement->isNull(1)) continue;
        out.emplace_back(statement->text(0), statement->text(1), statement->optionalText(2), statement->int64(3),
                         statement->real(4), statement->real(5), statement->real(6), statement->real(7),
                         statement->text(8), statement->text(9), statement->int64(10), statement->int64(11) != 0,
                         statement->text(12), statement->int64(13) != 0, core::unixTime(statement->real(14)),
                         core::unixTime(statement->real(15)));
    }
    return out;
}

} // namespace quillon::index
