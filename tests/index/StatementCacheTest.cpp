#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/TestSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillon::index {
namespace {

using testing::TempDir;

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(dir / "index.db", Database::Options{});
        db->runMigrations(testing::clipTableMigrations());
        db->exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3)");
    }
    TempDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(StatementCacheTest, ReusesAStatementResetWithItsBindingsCleared) {
    sqlite3_stmt* first = nullptr;
    {
        Database::Access access(*db);
        Statement statement = access.prepare("SELECT ?1, v FROM t ORDER BY v");
        statement.bindInt64(1, 42);
        ASSERT_TRUE(statement.step()); // left mid-result
        first = statement.get();
    }
    Database::Access access(*db);
    Statement again = access.prepare("SELECT ?1, v FROM t ORDER BY v");
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(sqlite3_stmt_busy(again.get()), 0);
    ASSERT_TRUE(again.step());
    EXPECT_TRUE(again.isNull(0)) << "a binding survived the return to the cache";
    EXPECT_EQ(again.int64(1), 1) << "the statement did not start over";
}

TEST_F(StatementCacheTest, NestedUsesOfOneTextGetTheirOwnStatements) {
    Database::Access access(*db);
    Statement outer = access.prepare("SELECT v FROM t ORDER BY v");
    Statement inner = access.prepare("SELECT v FROM t ORDER BY v");
    EXPECT_NE(outer.get(), inner.get());
    ASSERT_TRUE(outer.step());
    ASSERT_TRUE(inner.step());
    ASSERT_TRUE(inner.step());
    EXPECT_EQ(outer.int64(0), 1);
    EXPECT_EQ(inner.int64(0), 2);
}

TEST_F(StatementCacheTest, AReturnedReadHoldsNoSnapshotAgainstOtherWriters) {
    {
        Database::Access access(*db);
        Statement read = access.prepare("SELECT v FROM t ORDER BY v");
        ASSERT_TRUE(read.step());
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "index.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr), SQLITE_OK);
    // A checkpoint that truncates the log succeeds only when no reader holds an older snapshot.
    int logFrames = -1, checkpointed = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM t"), 4);
}

TEST_F(StatementCacheTest, AStatementOverADroppedTableFailsWhereItIsPrepared) {
    for (int round = 0; round < 2; ++round) {
        Database::Access access(*db);
        access.prepare("SELECT v FROM t").step();
    }
    db->exec("DROP TABLE t");
    Database::Access access(*db);
    try {
        access.prepare("SELECT v FROM t");
        ADD_FAILURE() << "a statement over a dropped table was prepared";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::prepareFailed);
    }
}

TEST_F(StatementCacheTest, CloseFinalizesCachedStatementsAndAccessThenRefuses) {
    {
        Database::Access access(*db);
        access.prepare("SELECT v FROM t").step();
    }
    db->close();
    Database::Access access(*db);
    EXPECT_FALSE(access.isOpen());
    try {
        access.prepare("SELECT v FROM t");
        ADD_FAILURE() << "a closed index gave a statement";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.message(), "db closed");
    }
}

TEST(StatementCacheBound, KeepsOnlyTheMostRecentlyReturnedStatements) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &connection), SQLITE_OK);
    {
        StatementCache cache(2);
        for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"}) {
            Statement statement(connection, sql, nullptr, cache);
        }
        EXPECT_EQ(cache.idleCount(), 2u);
        std::uint64_t generation = 0;
        EXPECT_EQ(cache.take("SELECT 1", generation), nullptr);
        sqlite3_stmt* three = cache.take("SELECT 3", generation);
        ASSERT_NE(three, nullptr);
        sqlite3_finalize(three);
    }
    EXPECT_EQ(sqlite3_close(connection), SQLITE_OK) << "a cached statement was left unfinalized";
}

} // namespace
} // namespace quillon::index
