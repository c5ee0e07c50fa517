#include "index/tables/clips/DatabaseDerivationEdges.h"

#include "core/common/Uuid.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillon::index {
namespace {

using Span = sidecar::DerivationEdge::TimeSpan;
using Mapping = DatabaseDerivationEdges::TimeMapping;

// One stored row, as the columns hold it.
struct StoredEdge {
    std::string id;
    std::optional<std::string> parentKey, childKey, timeMapping, tool;
    std::string parentPath, childPath, kind;
    std::int64_t traveling = 0, deleted = 0;
};

class DerivationEdgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
        for (const auto& path : {"/m/a.mov", "/m/a_proxy.mp4"})
            DatabaseAssets(*db).upsert(testing::clip(path), std::chrono::system_clock::now());
        DatabaseContentKeys(*db).setContentKey("aaaa:1", core::AssetID("/m/a.mov"));
        DatabaseContentKeys(*db).setContentKey("pppp:2", core::AssetID("/m/a_proxy.mp4"));
    }
    std::optional<std::string> record(const std::string& parent, const std::string& child, const Mapping& mapping = {},
                                      bool traveling = true, std::optional<std::string> parentKey = {}) {
        return DatabaseDerivationEdges(*db).recordDerivationEdge(parent, parentKey, child, std::nullopt, "proxy",
                                                                 mapping, "ffmpeg", traveling);
    }
    std::vector<StoredEdge> rows() {
        Database::Access access(*db);
        Statement s = access.prepare("SELECT id, parent_content_key, parent_path, child_content_key, child_path, "
                                     "transform_kind, time_mapping, tool, traveling, deleted FROM derivation_edges "
                                     "ORDER BY created_at, id");
        std::vector<StoredEdge> out;
        while (s.step())
            out.push_back({s.text(0), s.optionalText(1), s.optionalText(3), s.optionalText(6), s.optionalText(7),
                           s.text(2), s.text(4), s.text(5), s.int64(8), s.int64(9)});
        return out;
    }
    std::optional<std::int64_t> metadataStamp(const std::string& id) {
        return DatabaseMetadata(*db).metadataInt("metadata_updated_at", core::AssetID(id));
    }

    std::shared_ptr<Database> db;
};

TEST_F(DerivationEdgesTest, AnEdgeIsStoredOnceWithKeysFromTheClipRows) {
    const auto id = record("/m/a.mov", "/m/a_proxy.mp4");
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, core::Uuid::parse(*id)->toLowercaseString()) << "a lower-case UUID";
    EXPECT_FALSE(record("/m/a.mov", "/m/a_proxy.mp4")) << "a live equal edge is not recorded again";

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, *id);
    EXPECT_EQ(stored[0].parentKey, "aaaa:1");
    EXPECT_EQ(stored[0].childKey, "pppp:2");
    EXPECT_EQ(stored[0].kind, "proxy");
    EXPECT_EQ(stored[0].tool, "ffmpeg");
    EXPECT_EQ(stored[0].traveling, 1);
    EXPECT_EQ(stored[0].deleted, 0);
    EXPECT_EQ(stored[0].timeMapping, std::nullopt);

    // Once the edge is a tombstone, the same recording makes a second, live edge.
    {
        Database::Access access(*db);
        access.prepare("UPDATE derivation_edges SET deleted = 1").stepDone();
    }
    const auto second = record("/m/a.mov", "/m/a_proxy.mp4");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *id);
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(DerivationEdgesTest, TimeMappingsDecideWhatCountsAsTheSameEdge) {
    const Span first{0, 1000, 5000, 6000};
    const Span second{1000, 2000, 9000, 10000};
    ASSERT_TRUE(record("/m/a.mov", "/m/x.mov", std::nullopt));
    EXPECT_FALSE(record("/m/a.mov", "/m/x.mov", std::vector<Span>{})) << "no spans and an empty list are both NULL";

    ASSERT_TRUE(record("/m/a.mov", "/m/x.mov", std::vector<Span>{first, second}));
    EXPECT_FALSE(record("/m/a.mov", "/m/x.mov", std::vector<Span>{first, second}));
    EXPECT_TRUE(record("/m/a.mov", "/m/x.mov", std::vector<Span>{second, first})) << "span order is kept";

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].timeMapping, R"([{"child_in_ms":0,"child_out_ms":1000,"parent_in_ms":5000,"parent_out_ms":6000},)"
                                     R"({"child_in_ms":1000,"child_out_ms":2000,"parent_in_ms":9000,"parent_out_ms":10000}])");
}

TEST_F(DerivationEdgesTest, CallerKeysStayAndOnlyATravellingEdgeToAKnownClipStampsIt) {
    ASSERT_TRUE(record("/m/a.mov", "/m/elsewhere.mp4", {}, true, "given:9"));
    EXPECT_EQ(rows()[0].parentKey, "given:9") << "a key the caller gives wins over the clip row's";
    EXPECT_EQ(rows()[0].childKey, std::nullopt) << "a child that is no clip here has no key";

    const auto before = metadataStamp("/m/a_proxy.mp4").value_or(0);
    ASSERT_TRUE(record("/m/a.mov", "/m/a_proxy.mp4", {}, false));
    EXPECT_EQ(metadataStamp("/m/a_proxy.mp4").value_or(0), before) << "a machine-local edge stamps nothing";
    EXPECT_EQ(rows().back().traveling, 0);

    ASSERT_TRUE(record("/m/a.mov", "/m/a_proxy.mp4", std::vector<Span>{{0, 1, 0, 1}}, true));
    EXPECT_GT(metadataStamp("/m/a_proxy.mp4").value_or(0), before) << "the derived clip's sidecar must be rewritten";
}

TEST_F(DerivationEdgesTest, AClosedIndexRecordsNothing) {
    db->close();
    EXPECT_FALSE(record("/m/a.mov", "/m/a_proxy.mp4"));
}

} // namespace
} // namespace quillon::index
