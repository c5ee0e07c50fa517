#include "index/db/Database.h"

#include "index/db/IndexReadHealth.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>

namespace quillon::index {
namespace {

using testing::clip;

class ContentKeysFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
        for (const auto& path : {"/m/a.mov", "/m/b.mov", "/m/a.mov#v=abcd1234"})
            DatabaseAssets(*db).upsert(clip(path), std::chrono::system_clock::now());
        IndexReadHealth::shared().resetForTesting();
    }
    std::optional<std::string> storedKey(const std::string& id) {
        return DatabaseMetadata(*db).metadataText("content_key", core::AssetID(id));
    }

    std::shared_ptr<Database> db;
};

TEST_F(ContentKeysFixture, SetAndClearKeysAsTheyShowInAllReads) {
    const core::AssetID a("/m/a.mov");
    const core::AssetID b("/m/b.mov");
    EXPECT_TRUE(DatabaseContentKeys(*db).allContentKeys().empty());

    DatabaseContentKeys(*db).setContentKey("k1", a);
    DatabaseContentKeys(*db).setContentKey("k2", b);
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(a), "k1");
    EXPECT_EQ(DatabaseContentKeys(*db).allContentKeys(),
              (std::unordered_map<core::AssetID, std::string>{{a, "k1"}, {b, "k2"}}));

    DatabaseContentKeys(*db).setContentKey(std::nullopt, a);
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(a), std::nullopt);
    EXPECT_EQ(storedKey("/m/a.mov"), std::nullopt);
    EXPECT_EQ(DatabaseContentKeys(*db).allContentKeys(),
              (std::unordered_map<core::AssetID, std::string>{{b, "k2"}}));

    // No row: no error, nothing written.
    DatabaseContentKeys(*db).setContentKey("k3", core::AssetID("/m/none.mov"));
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(core::AssetID("/m/none.mov")), std::nullopt);
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 3);
}

TEST_F(ContentKeysFixture, VirtualClipNeverGetsAKey) {
    const core::AssetID virtualID("/m/a.mov#v=abcd1234");
    DatabaseContentKeys(*db).setContentKey("k1", virtualID);
    EXPECT_EQ(storedKey(virtualID.rawValue()), std::nullopt);
    // Not even a forced failure is reached: no statement runs.
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_NO_THROW(DatabaseContentKeys(*db).setContentKey("k1", virtualID));
    EXPECT_EQ(db->debugForcedStepErrorsForTesting().size(), 1u);
}

TEST_F(ContentKeysFixture, CacheHitsOnlyOnExactPathSizeAndTime) {
    const double mtime = 1'700'000'000.123456;
    DatabaseContentKeys(*db).putContentKeyCache("/m/a.mov", 100, mtime, "k1");
    struct Case {
        const char* what;
        std::string path;
        std::int64_t size;
        double mtime;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"exact", "/m/a.mov", 100, mtime, "k1"},
        {"time off by one bit", "/m/a.mov", 100, std::nextafter(mtime, 0.0), std::nullopt},
        {"time off by a microsecond", "/m/a.mov", 100, mtime + 1e-6, std::nullopt},
        {"other size", "/m/a.mov", 101, mtime, std::nullopt},
        {"other path", "/m/b.mov", 100, mtime, std::nullopt},
        {"size beyond 32 bits", "/m/a.mov", 100 + (std::int64_t{1} << 32), mtime, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey(c.path, c.size, c.mtime), c.expected) << c.what;

    // A touched file: same size, new time. The new entry replaces the old one for that path.
    DatabaseContentKeys(*db).putContentKeyCache("/m/a.mov", 100, mtime + 1, "k2");
    EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey("/m/a.mov", 100, mtime), std::nullopt);
    EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey("/m/a.mov", 100, mtime + 1), "k2");
    EXPECT_EQ(db->tableCount("content_key_cache"), 1);
}

TEST_F(ContentKeysFixture, ClosedIndexAnswersEmptyAndWritesNothing) {
    db->close();
    EXPECT_NO_THROW(DatabaseContentKeys(*db).setContentKey("k", core::AssetID("/m/a.mov")));
    EXPECT_NO_THROW(DatabaseContentKeys(*db).putContentKeyCache("/m/a.mov", 1, 1, "k"));
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(core::AssetID("/m/a.mov")), std::nullopt);
    EXPECT_TRUE(DatabaseContentKeys(*db).allContentKeys().empty());
    EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey("/m/a.mov", 1, 1), std::nullopt);
}

// A failed step never passes for a complete answer: the map read throws; the two reads that answer
// none instead record the failure.
TEST_F(ContentKeysFixture, FailedStepsAreNotQuiet) {
    DatabaseContentKeys(*db).setContentKey("k1", core::AssetID("/m/a.mov"));
    DatabaseContentKeys(*db).setContentKey("k2", core::AssetID("/m/b.mov"));
    DatabaseContentKeys(*db).putContentKeyCache("/m/a.mov", 100, 5, "k1");

    db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR}); // the second row fails
    try {
        DatabaseContentKeys(*db).allContentKeys();
        ADD_FAILURE() << "partial map returned";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
        EXPECT_EQ(error.code(), SQLITE_IOERR);
    }

    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(core::AssetID("/m/a.mov")), std::nullopt);
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey("/m/a.mov", 100, 5), std::nullopt);
    const auto failures = IndexReadHealth::shared().recentFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].site, "contentKeys.contentKey");
    EXPECT_EQ(failures[1].site, "contentKeys.cachedContentKey");

    // A failed write throws.
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(DatabaseContentKeys(*db).setContentKey("k9", core::AssetID("/m/a.mov")), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
    EXPECT_THROW(DatabaseContentKeys(*db).putContentKeyCache("/m/a.mov", 100, 5, "k9"), DatabaseError);
    EXPECT_EQ(DatabaseContentKeys(*db).contentKey(core::AssetID("/m/a.mov")), "k1");
    EXPECT_EQ(DatabaseContentKeys(*db).cachedContentKey("/m/a.mov", 100, 5), "k1");
}

} // namespace
} // namespace quillon::index
