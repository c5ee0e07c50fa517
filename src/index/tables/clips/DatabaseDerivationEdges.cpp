#include "index/tables/clips/DatabaseDerivationEdges.h"

#include "core/common/Json.h"
#include "core/common/Uuid.h"
#include "index/db/DatabaseError.h"

#include <nlohmann/json.hpp>

namespace quillon::index {

namespace {

// The clip row's content key; none when there is no row, no key or the read fails.
std::optional<std::string> contentKeyForPath(Database::Access& access, const std::string& path) {
    try {
        Statement statement = access.prepare("SELECT content_key FROM assets WHERE id = ?");
        statement.bindText(1, path);
        if (!statement.step()) return std::nullopt;
        return statement.optionalText(0);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

bool assetRowExists(Database::Access& access, const std::string& path) {
    try {
        Statement statement = access.prepare("SELECT 1 FROM assets WHERE id = ? LIMIT 1");
        statement.bindText(1, path);
        return statement.step();
    } catch (const DatabaseError&) {
        return false;
    }
}

// Whether a live edge with these paths, kind and mapping text exists; false when the test cannot run.
bool liveDuplicateExists(Database::Access& access, const std::string& parentPath, const std::string& childPath,
                         const std::string& kind, const std::optional<std::string>& mapping) {
    try {
        Statement statement =
            access.prepare("SELECT 1 FROM derivation_edges WHERE deleted = 0 AND parent_path = ? AND child_path = ? "
                           "AND transform_kind = ? AND time_mapping IS ? LIMIT 1");
        statement.bindText(1, parentPath);
        statement.bindText(2, childPath);
        statement.bindText(3, kind);
        statement.bindOptionalText(4, mapping);
        return statement.step();
    } catch (const DatabaseError&) {
        return false;
    }
}

} // namespace

std::optional<std::string> DatabaseDerivationEdges::timeMappingJSON(const TimeMapping& timeMapping) {
    if (!timeMapping || timeMapping->empty()) return std::nullopt;
    try {
        return core::json::encode(nlohmann::json(*timeMapping));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void DatabaseDerivationEdges::writeDerivationEdge(Database::Access& access, const sidecar::DerivationEdge& edge,
                                                  bool traveling) {
    Statement upsert = access.prepare(
        "INSERT INTO derivation_edges (id, parent_content_key, parent_path, child_content_key, child_path, "
        "transform_kind, time_mapping, tool, traveling, deleted, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
        "parent_content_key = excluded.parent_content_key, parent_path = excluded.parent_path, "
        "child_content_key = excluded.child_content_key, child_path = excluded.child_path, "
        "transform_kind = excluded.transform_kind, time_mapping = excluded.time_mapping, "
        "tool = excluded.tool, traveling = excluded.traveling, deleted = excluded.deleted, "
        "created_at = excluded.created_at, updated_at = excluded.updated_at");
    upsert.bindText(1, edge.id);
    upsert.bindOptionalText(2, edge.parent.contentKey);
    upsert.bindText(3, edge.parent.pathHint);
    upsert.bindOptionalText(4, edge.child.contentKey);
    upsert.bindText(5, edge.child.pathHint);
    upsert.bindText(6, edge.transformKind);
    upsert.bindOptionalText(7, timeMappingJSON(edge.timeMapping));
    upsert.bindOptionalText(8, edge.tool);
    upsert.bindInt64(9, traveling ? 1 : 0);
    upsert.bindInt64(10, edge.deleted ? 1 : 0);
    upsert.bindDouble(11, core::unixSeconds(edge.createdAt));
    upsert.bindDouble(12, core::unixSeconds(edge.updatedAt));
    upsert.stepDone();
}

std::optional<std::string> DatabaseDerivationEdges::recordDerivationEdge(
    const std::string& parentPath, const std::optional<std::string>& parentContentKey, const std::string& childPath,
    const std::optional<std::string>& childContentKey, const std::string& kind, const TimeMapping& timeMapping,
    const std::optional<std::string>& tool, bool traveling) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    if (liveDuplicateExists(access, parentPath, childPath, kind, timeMappingJSON(timeMapping))) return std::nullopt;
    const auto now = core::unixTime(core::unixSeconds());
    const sidecar::DerivationEdge edge(
        core::Uuid::random().toLowercaseString(),
        {parentContentKey ? parentContentKey : contentKeyForPath(access, parentPath), parentPath},
        {childContentKey ? childContentKey : contentKeyForPath(access, childPath), childPath}, kind, timeMapping,
        tool, false, now, now);
    writeDerivationEdge(access, edge, traveling);
    if (traveling && assetRowExists(access, childPath))
        access.setMetadataUpdatedAt(database_.nowSeconds(), core::AssetID(childPath));
    return edge.id;
}

} // namespace quillon::index
