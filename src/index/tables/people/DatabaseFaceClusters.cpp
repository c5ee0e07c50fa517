#include "index/tables/people/DatabaseFaceClusters.h"

#include "core/common/Uuid.h"
#include "index/db/Transaction.h"
#include "index/tables/people/DatabaseEntities.h"

#include <utility>

namespace quillon::index {

std::vector<core::FaceClusterSummary> DatabaseFaceClusters::faceClusters() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::vector<core::FaceClusterSummary> out;
    {
        Statement groups = access.prepare(
            "SELECT f.cluster_id, CASE WHEN e.id IS NOT NULL AND e.name != '' THEN e.name ELSE fc.name END, "
            "fc.entity_id, COUNT(*), COUNT(DISTINCT f.asset_id) FROM faces f "
            "JOIN face_embeddings fe ON fe.face_id = f.id "
            "LEFT JOIN face_clusters fc ON fc.cluster_id = f.cluster_id "
            "LEFT JOIN entities e ON e.id = fc.entity_id AND e.deleted = 0 "
            "WHERE f.cluster_id NOT LIKE 'unclustered\\_%' ESCAPE '\\' "
            "GROUP BY f.cluster_id ORDER BY COUNT(*) DESC, f.cluster_id ASC");
        while (groups.step()) {
            if (groups.isNull(0)) continue;
            core::FaceClusterSummary cluster;
            cluster.clusterID = groups.text(0);
            if (!groups.isNull(1)) cluster.name = groups.text(1);
            if (!groups.isNull(2)) cluster.entityID = groups.text(2);
            cluster.faceCount = groups.int64(3);
            cluster.assetCount = groups.int64(4);
            out.push_back(std::move(cluster));
        }
    }
    Statement best = access.prepare(
        "SELECT f.asset_id, f.id, f.t_ms, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h FROM faces f "
        "JOIN face_embeddings fe ON fe.face_id = f.id WHERE f.cluster_id = ? "
        "ORDER BY f.confidence DESC, f.id ASC LIMIT 1");
    for (auto& cluster : out) {
        best.reset();
        best.bindText(1, cluster.clusterID);
        if (best.step() && !best.isNull(0))
            cluster.representative = core::FaceClusterSummary::Representative{
                core::AssetID(best.text(0)), best.int64(1), best.int64(2),
                core::Rect{best.real(3), best.real(4), best.real(5), best.real(6)}};
    }
    return out;
}

std::int64_t DatabaseFaceClusters::ensureEntitiesForNamedClusters() {
    Database::Access access(database_);
    sqlite3* db = access.connection("ensureEntitiesForNamedClusters");
    std::vector<std::pair<std::string, std::string>> named; // cluster id, stored name
    {
        Statement select = access.prepare("SELECT cluster_id, name FROM face_clusters WHERE name IS NOT NULL "
                                          "AND name != '' AND entity_id IS NULL ORDER BY cluster_id");
        while (select.step()) named.emplace_back(select.text(0), select.text(1));
    }
    if (named.empty()) return 0;
    Transaction transaction(db);
    auto working = DatabaseEntities::entities(access, false);
    Statement bind = access.prepare("UPDATE face_clusters SET entity_id = ?, name = NULL WHERE cluster_id = ?");
    for (const auto& [clusterID, name] : named) {
        auto entity = core::Entity::resolveExisting(name, std::nullopt, working, true);
        if (!entity) {
            const auto now = core::unixTime(database_.nowSeconds());
            entity = core::Entity(core::Uuid::random().toLowercaseString(), std::string(core::Entity::kindPerson),
                                  name, {}, "", std::nullopt, false, now, now);
            DatabaseEntities::writeEntity(access, *entity);
            working.push_back(*entity);
        }
        bind.reset();
        bind.bindText(1, entity->id);
        bind.bindText(2, clusterID);
        bind.stepDone();
    }
    transaction.commit();
    access.bumpRosterGeneration();
    access.changed(TableGroup::people);
    return static_cast<std::int64_t>(named.size());
}

} // namespace quillon::index
