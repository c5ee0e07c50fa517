#include "index/db/Database.h"

#include "index/IndexTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>

namespace quillon::index {
namespace {

using testing::TempDir;

// Versions out of list order, as the real list has them; the column additions fail if run twice.
const std::vector<Migration>& quirkyList() {
    static const std::vector<Migration> list{
        {1, "t", {"CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY)"}},
        {2, "t.a", {"ALTER TABLE t ADD COLUMN a TEXT"}},
        {62, "u", {"CREATE TABLE IF NOT EXISTS u (id INTEGER PRIMARY KEY)"}},
        {60, "t.b", {"ALTER TABLE t ADD COLUMN b TEXT"}},
        {64, "u.c", {"ALTER TABLE u ADD COLUMN c TEXT", "CREATE INDEX IF NOT EXISTS idx_u_c ON u(c)"}},
    };
    return list;
}

std::set<std::int64_t> versions(std::initializer_list<std::int64_t> v) {
    return std::set<std::int64_t>(v);
}

class MigrationRunner : public ::testing::Test {
protected:
    std::unique_ptr<Database> open() {
        return std::make_unique<Database>(dir / "index.db", Database::Options{});
    }
    TempDir dir;
};

TEST_F(MigrationRunner, AFreshFileRunsEveryMigrationInListOrder) {
    auto db = open();
    EXPECT_EQ(db->userVersion(), 0);
    db->runMigrations(quirkyList());
    EXPECT_EQ(db->userVersion(), 64);
    EXPECT_EQ(db->appliedMigrationVersions(), versions({1, 2, 60, 62, 64}));
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM pragma_table_info('t') WHERE name IN ('a', 'b')"), 2);
    const auto appliedAt = db->queryString("SELECT applied_at FROM applied_migrations WHERE version = 62");
    ASSERT_TRUE(appliedAt);
    EXPECT_TRUE(std::regex_match(*appliedAt, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << *appliedAt;

    // Up to date: nothing runs again (a second column addition would fail).
    db->runMigrations(quirkyList());
    EXPECT_EQ(db->tableCount("applied_migrations"), 5);
    EXPECT_EQ(db->userVersion(), 64);
}

TEST_F(MigrationRunner, AFileKnownOnlyByItsUserVersionIsBackFilledNotRerun) {
    auto db = open();
    db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)");
    db->setUserVersion(2);
    db->runMigrations(quirkyList());
    EXPECT_EQ(db->appliedMigrationVersions(), versions({1, 2, 60, 62, 64}));
    EXPECT_EQ(db->userVersion(), 64);
}

TEST_F(MigrationRunner, MembershipNotOrderDecidesAndUserVersionNeverFalls) {
    auto db = open();
    db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT); CREATE TABLE u (id INTEGER PRIMARY KEY)");
    db->setUserVersion(59);
    // 59 back-fills 1 and 2; then 62 runs (user_version 62), and 60 runs below it without lowering it.
    std::vector<Migration> upTo60(quirkyList().begin(), quirkyList().begin() + 4);
    db->runMigrations(upTo60);
    EXPECT_EQ(db->appliedMigrationVersions(), versions({1, 2, 60, 62}));
    EXPECT_EQ(db->userVersion(), 62);
    db->runMigrations(quirkyList());
    EXPECT_EQ(db->userVersion(), 64);

    // Recorded versions the list does not know are ignored.
    db->exec("INSERT INTO applied_migrations (version) VALUES (999)");
    db->runMigrations(quirkyList());
    EXPECT_EQ(db->userVersion(), 64);
}

TEST_F(MigrationRunner, AFailingStatementRollsBackItsWholeMigration) {
    auto db = open();
    const std::vector<Migration> list{
        {1, "ok", {"CREATE TABLE a (id INTEGER)"}},
        {2,
         "breaks",
         {"CREATE TABLE b (id INTEGER)", "INSERT INTO a VALUES (1)", "INSERT INTO missing VALUES (1)"}},
        {3, "after", {"CREATE TABLE c (id INTEGER)"}},
    };
    try {
        db->runMigrations(list);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::execFailed);
        EXPECT_EQ(error.sql(), "INSERT INTO missing VALUES (1)");
        EXPECT_EQ(error.code(), SQLITE_ERROR);
    }
    EXPECT_EQ(db->appliedMigrationVersions(), versions({1}));
    EXPECT_EQ(db->userVersion(), 1);
    EXPECT_FALSE(db->tableExists("b"));
    EXPECT_EQ(db->tableCount("a"), 0);
    EXPECT_FALSE(db->tableExists("c"));
}

// A back-fill that fails part-way leaves nothing recorded, so the next open back-fills again instead
// of re-running migrations the file already has (which would fail on every later open).
TEST_F(MigrationRunner, AFailedBackFillIsRolledBackAndTheNextOpenSucceeds) {
    auto db = open();
    db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT)");
    db->setUserVersion(2);
    // Steps: the recorded versions, user_version, then the back-fill inserts (the second fails).
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, SQLITE_FULL});
    try {
        db->runMigrations(quirkyList());
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::stepFailed);
        EXPECT_EQ(error.code(), SQLITE_FULL);
    }
    EXPECT_TRUE(db->appliedMigrationVersions().empty());
    EXPECT_EQ(db->userVersion(), 2);

    db->runMigrations(quirkyList());
    EXPECT_EQ(db->appliedMigrationVersions(), versions({1, 2, 60, 62, 64}));
}

TEST_F(MigrationRunner, AClosedIndexNamesTheFirstStatement) {
    auto db = open();
    db->close();
    try {
        db->runMigrations(quirkyList());
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.message(), "db closed");
        EXPECT_NE(error.sql().find("applied_migrations"), std::string::npos);
    }
}

TEST_F(MigrationRunner, TheApplicationListBringsAFreshIndexToItsLatestVersion) {
    auto db = Database::inMemory();
    db->runMigrations();
    EXPECT_EQ(db->userVersion(), Migrations::latestVersion());
    EXPECT_EQ(db->appliedMigrationVersions().size(), Migrations::ordered().size());
    db->runMigrations(); // nothing left to run
    EXPECT_EQ(db->tableCount("applied_migrations"), static_cast<std::int64_t>(Migrations::ordered().size()));
}

} // namespace
} // namespace quillon::index
