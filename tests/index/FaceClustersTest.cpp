#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseFaceClusters.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::FaceClusterSummary;

class FaceClustersTest : public ::testing::Test {
protected:
    void SetUp() override {
        db->runMigrations();
        for (const char* path : {"/v/a.mov", "/v/b.mov"})
            DatabaseAssets(*db).upsert(testing::clip(path), std::chrono::system_clock::now());
    }
    // A face of `cluster` in `asset`, embedded unless told otherwise; returns its id.
    std::int64_t face(const std::string& asset, const std::string& cluster, double confidence,
                      bool embedded = true) {
        db->exec(fmt::format("INSERT INTO faces (asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, "
                             "confidence) VALUES ('{}', '{}', 500, 0.1, 0.2, 0.3, 0.4, {})",
                             asset, cluster, confidence));
        const auto id = *db->queryInt("SELECT MAX(id) FROM faces");
        if (embedded)
            db->exec(fmt::format("INSERT INTO face_embeddings (face_id, model, dim, vector) VALUES ({}, 'm', 1, "
                                 "x'0000803f')",
                                 id));
        return id;
    }

    std::shared_ptr<Database> db = Database::inMemory();
};

TEST_F(FaceClustersTest, ListsEmbeddedClustersByFaceCountWithTheirBestFaceAndName) {
    face("/v/a.mov", "person_2", 0.5);
    const auto best = face("/v/b.mov", "person_2", 0.9);
    face("/v/a.mov", "person_2", 0.99, false);
    face("/v/a.mov", "person_10", 0.4);
    face("/v/a.mov", "person_3", 0.4);
    face("/v/a.mov", "unclustered_abc", 0.9);
    face("/v/a.mov", "UNCLUSTERED_def", 0.9);
    face("/v/a.mov", "unclusteredX", 0.9);
    face("/v/b.mov", "person_9", 0.9, false);
    const auto now = core::unixTime(100);
    DatabaseEntities(*db).upsertEntity(core::Entity("E1", "person", "Ana", {}, "", std::nullopt, false, now, now));
    DatabaseEntities(*db).upsertEntity(core::Entity("e2", "person", "Gone", {}, "", std::nullopt, true, now, now));
    db->exec("INSERT INTO face_clusters (cluster_id, name, entity_id) VALUES ('person_2', 'old', 'e1'), "
             "('person_10', 'Ten', 'e2'), ('person_3', '', NULL)");

    const auto clusters = DatabaseFaceClusters(*db).faceClusters();
    std::vector<std::string> ids;
    for (const auto& c : clusters) ids.push_back(c.clusterID);
    EXPECT_EQ(ids, (std::vector<std::string>{"person_2", "person_10", "person_3", "unclusteredX"}))
        << "most faces first, then by id as text; placeholders and unembedded clusters left out";
    EXPECT_EQ(clusters[0], (FaceClusterSummary{"person_2", "Ana", "e1", 2, 2,
                                               FaceClusterSummary::Representative{core::AssetID("/v/b.mov"), best,
                                                                                  500, {0.1, 0.2, 0.3, 0.4}}}));
    EXPECT_EQ(clusters[1].name, "Ten") << "a deleted entity leaves the cluster's own name";
    EXPECT_EQ(clusters[1].entityID, "e2");
    EXPECT_EQ(clusters[2].name, "") << "an empty own name is still a name";
    EXPECT_FALSE(clusters[3].name);
}

TEST_F(FaceClustersTest, NamedClustersAreBoundToOnePersonPerNameAndLoseTheirOwnName) {
    const auto now = core::unixTime(100);
    DatabaseEntities(*db).upsertEntity(
        core::Entity("known", "person", "Ana Díaz", {}, "", std::nullopt, false, now, now));
    db->exec("INSERT INTO face_clusters (cluster_id, name, entity_id) VALUES ('p1', 'ana  diaz', NULL), "
             "('p2', 'Bo', NULL), ('p3', 'Bo', NULL), ('p4', '', NULL), ('p5', 'Cy', 'bound')");
    DatabaseFaceClusters store(*db);
    EXPECT_EQ(store.ensureEntitiesForNamedClusters(), 3);

    const auto entityOf = [&](const char* cluster) {
        return *db->queryString(fmt::format("SELECT entity_id FROM face_clusters WHERE cluster_id = '{}'", cluster));
    };
    EXPECT_EQ(entityOf("p1"), "known") << "an existing person of the folded name is reused";
    EXPECT_EQ(entityOf("p2"), entityOf("p3")) << "one person minted for a name";
    EXPECT_EQ(*db->queryInt("SELECT COUNT(*) FROM entities WHERE name = 'Bo' AND kind = 'person'"), 1);
    EXPECT_EQ(*db->queryInt("SELECT COUNT(*) FROM face_clusters WHERE name IS NOT NULL AND name != ''"), 1)
        << "bound clusters lose their own name; an already bound one keeps it";
    EXPECT_EQ(store.ensureEntitiesForNamedClusters(), 0);
}

} // namespace
} // namespace quillon::index
