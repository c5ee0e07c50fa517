#include "index/db/Database.h"

#include "index/db/DatabaseHealthLog.h"
#include "index/IndexTestSupport.h"
#include "index/TestSchema.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace quillon::index {
namespace {

using testing::clip;
using testing::TempDir;
using Kind = DatabaseError::Kind;

template <class F> DatabaseError caught(F&& body) {
    try {
        body();
    } catch (const DatabaseError& error) {
        return error;
    }
    ADD_FAILURE() << "no DatabaseError thrown";
    return DatabaseError::noDataForRow();
}

class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override { DatabaseHealthLog::shared().setDirectoryOverride(dir.path() / "health"); }
    void TearDown() override { DatabaseHealthLog::shared().setDirectoryOverride(std::nullopt); }

    std::unique_ptr<Database> open(const std::string& name = "index.db") {
        auto db = std::make_unique<Database>(dir / name, Database::Options{});
        db->runMigrations(testing::clipTableMigrations());
        return db;
    }
    static std::vector<std::string> ids(const std::vector<DatabaseAssets::FetchedAsset>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.asset.id().rawValue());
        return out;
    }

    TempDir dir;
};

TEST(DatabaseErrorText, EachKindCarriesItsTextAndCode) {
    const std::string dash = " \xE2\x80\x94 ";
    struct Case {
        DatabaseError error;
        std::string text;
        std::optional<std::int32_t> code;
    };
    const std::vector<Case> cases{
        {DatabaseError::openFailed(14, "unable to open"), "sqlite open failed (14): unable to open", 14},
        {DatabaseError::execFailed(-1, "db closed", "upsert"),
         "sqlite exec failed (-1): db closed" + dash + "upsert", -1},
        {DatabaseError::prepareFailed(1, "no such table: x", "SELECT * FROM x"),
         "sqlite prepare failed (1): no such table: x" + dash + "SELECT * FROM x", 1},
        {DatabaseError::bindFailed(18, "text bind at 2"), "sqlite bind failed (18): text bind at 2", 18},
        {DatabaseError::stepFailed(5, "database is locked"), "sqlite step failed (5): database is locked", 5},
        {DatabaseError::fileDamaged("/v/.quillon/index.db", "*** in database main ***"),
         "index file damaged at /v/.quillon/index.db: *** in database main ***", std::nullopt},
        {DatabaseError::noDataForRow(), "expected row, got none", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.description(), c.text);
        EXPECT_EQ(c.error.sqliteCode(), c.code) << c.text;
    }
}

TEST_F(DatabaseFixture, WritableConnectionIsConfiguredAsStated) {
    auto db = open();
    EXPECT_EQ(db->journalMode(), "wal");
    const std::vector<std::pair<std::string, std::int64_t>> pragmas{
        {"PRAGMA synchronous", 1},     {"PRAGMA foreign_keys", 1},    {"PRAGMA temp_store", 2},
        {"PRAGMA cache_size", -65536}, {"PRAGMA busy_timeout", 5000}, {"PRAGMA mmap_size", 268435456}};
    for (const auto& [sql, value] : pragmas)
        EXPECT_EQ(db->queryInt(sql), value) << sql;
    // Foreign keys act: removing a clip removes its tags.
    DatabaseAssets(*db).upsert(clip("/v/a.mov"), std::chrono::system_clock::now());
    db->exec("INSERT INTO tags (asset_id, tag) VALUES ('/v/a.mov', 'x')");
    db->exec("DELETE FROM assets");
    EXPECT_EQ(db->tableCount("tags"), 0);
}

TEST_F(DatabaseFixture, ReadOnlyConnectionReadsButCannotWrite) {
    {
        auto db = open();
        DatabaseAssets(*db).upsert(clip("/v/a.mov"), std::chrono::system_clock::now());
        db->exec("PRAGMA journal_mode=DELETE");
    }
    Database ro(dir / "index.db", Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    EXPECT_TRUE(ro.isReadOnly());
    EXPECT_EQ(ro.journalMode(), "delete"); // never switched to WAL
    EXPECT_EQ(ro.queryInt("PRAGMA foreign_keys"), 0);
    EXPECT_EQ(DatabaseAssets(ro).assetCount(), 1);
    const auto error =
        caught([&] { DatabaseAssets(ro).upsert(clip("/v/b.mov"), std::chrono::system_clock::now()); });
    EXPECT_EQ(error.code() & 0xFF, SQLITE_READONLY) << error.what();
    EXPECT_EQ(DatabaseAssets(ro).assetCount(), 1);
}

TEST_F(DatabaseFixture, InMemoryIndexNeverUsesTheLog) {
    auto db = Database::inMemory();
    EXPECT_TRUE(db->isInMemory());
    EXPECT_EQ(db->url(), Database::inMemoryURL());
    EXPECT_EQ(db->journalMode(), "memory");
    EXPECT_EQ(db->userVersion(), 0);
    EXPECT_TRUE(db->appliedMigrationVersions().empty());
}

TEST_F(DatabaseFixture, OpenInAMissingFolderFailsWithCannotOpen) {
    const auto error = caught([&] { Database(dir / "missing" / "index.db", Database::Options{}); });
    EXPECT_EQ(error.kind(), Kind::openFailed);
    EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    EXPECT_FALSE(error.message().empty());
}

TEST_F(DatabaseFixture, AFileThatIsNotADatabaseIsRefusedAndLeftUntouched) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "this is a user's text file, not an index; line " + std::to_string(i) + "\n";
    testing::writeBytes(dir / "index.db", text);
    const auto error = caught([&] { Database(dir / "index.db", Database::Options{}); });
    EXPECT_EQ(error.code(), SQLITE_NOTADB) << error.what();
    EXPECT_EQ(testing::readBytes(dir / "index.db"), text);
    EXPECT_NE(Database::integrityVerdictOnFreshConnection((dir / "index.db").string()), "ok");
    EXPECT_EQ(testing::readBytes(dir / "index.db"), text);
}

TEST_F(DatabaseFixture, ClosedIndexThrowsOrAnswersEmptyAsStated) {
    auto db = open();
    db->close();
    db->close(); // a second close does nothing
    EXPECT_FALSE(db->isOpen());
    const auto now = std::chrono::system_clock::now();
    const std::vector<std::pair<std::string, std::function<void()>>> throwing{
        {"upsert", [&] { DatabaseAssets(*db).upsert(clip("/v/a.mov"), now); }},
        {"upsertBatch", [&] { DatabaseAssets(*db).upsertBatch({clip("/v/a.mov")}, now); }},
        {"fetchAsset", [&] { DatabaseAssets(*db).fetchAsset(core::AssetID("/v/a.mov")); }},
        {"fetchAssetsBulk", [&] { DatabaseAssets(*db).fetchAssets(std::vector<core::AssetID>{}); }},
        {"fetchAssets(underRoots:)",
         [&] { DatabaseAssets(*db).fetchAssets(std::vector<std::filesystem::path>{"/v"}, 10); }},
        {"SELECT COUNT(*) FROM assets", [&] { DatabaseAssets(*db).assetCount(); }},
        {"VACUUM", [&] { db->vacuum(); }},
        {"PRAGMA user_version", [&] { db->userVersion(); }},
    };
    for (const auto& [sql, call] : throwing) {
        const auto error = caught(call);
        EXPECT_EQ(error.kind(), Kind::execFailed) << sql;
        EXPECT_EQ(error.code(), -1) << sql;
        EXPECT_EQ(error.message(), "db closed") << sql;
        EXPECT_EQ(error.sql(), sql);
    }
    EXPECT_TRUE(DatabaseAssets(*db).allRatings().empty());
    EXPECT_TRUE(DatabaseAssets(*db).allReviewFlags().empty());
    EXPECT_TRUE(db->queryPlan("SELECT 1", std::nullopt).empty());
    EXPECT_TRUE(db->indexNames().empty());
}

TEST_F(DatabaseFixture, UpsertOfAnExistingClipKeepsItsUserColumns) {
    auto db = open();
    const auto t1 = std::chrono::system_clock::time_point(std::chrono::seconds(1'000));
    DatabaseAssets(*db).upsert(clip("/v/a.mov", 10), t1);
    db->exec("UPDATE assets SET rating = 4, title = 'kept', content_key = 'k1' WHERE id = '/v/a.mov'");
    const core::MediaAsset moved(core::AssetID("/v/a.mov"), "/v/other.mov", core::MediaKind::audio, 99,
                                 std::chrono::system_clock::time_point(std::chrono::seconds(5)),
                                 std::chrono::system_clock::time_point(std::chrono::seconds(6)));
    DatabaseAssets(*db).upsert(moved, std::chrono::system_clock::time_point(std::chrono::seconds(2'000)));
    EXPECT_EQ(DatabaseAssets(*db).fetchAsset(core::AssetID("/v/a.mov")), moved);
    EXPECT_EQ(db->queryString("SELECT title FROM assets"), "kept");
    EXPECT_EQ(db->queryInt("SELECT indexed_at FROM assets"), 2000);
    EXPECT_EQ(DatabaseAssets(*db).allRatings().at(core::AssetID("/v/a.mov")), 4);
}

TEST_F(DatabaseFixture, BatchIsWrittenWholeOrNotAtAll) {
    auto db = open();
    DatabaseAssets(*db).upsert(clip("/v/existing.mov"), std::chrono::system_clock::now());
    const std::vector<core::MediaAsset> batch{clip("/v/1.mov"), clip("/v/2.mov"),
                                              clip("/v/" + std::string(200, 'x') + ".mov"), clip("/v/4.mov")};

    // A step that fails on the third clip.
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_CONSTRAINT});
    auto error = caught([&] { DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now()); });
    EXPECT_EQ(error.kind(), Kind::stepFailed);
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);

    // A bind that fails on the third clip (its path is longer than the connection accepts).
    testing::withConnection(*db, [](sqlite3* c) { sqlite3_limit(c, SQLITE_LIMIT_LENGTH, 150); });
    error = caught([&] { DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now()); });
    EXPECT_EQ(error.kind(), Kind::bindFailed);
    EXPECT_EQ(error.message(), "text bind at 1");
    EXPECT_EQ(error.code(), SQLITE_TOOBIG);
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);

    testing::withConnection(*db, [](sqlite3* c) { sqlite3_limit(c, SQLITE_LIMIT_LENGTH, 1'000'000); });
    DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 5);
}

TEST_F(DatabaseFixture, RowsMapKindsDatesAndContentKeys) {
    auto db = open();
    db->exec(
        "INSERT INTO assets (id, url, kind, size, created_at, modified_at, indexed_at, content_key) VALUES "
        "('/v/a.mov', '/v/a.mov', 'hologram', 7, NULL, 12.5, 0, 'key-a'), "
        "('/v/b.cr3', '/v/b.cr3', 'rawImage', 8, 3.25, 4, 0, NULL)");
    const auto rows = DatabaseAssets(*db).fetchAssets(
        std::vector<core::AssetID>{core::AssetID("/v/a.mov"), core::AssetID("/v/b.cr3")});
    ASSERT_EQ(rows.size(), 2u);
    const auto& a = rows[0].asset.id().rawValue() == "/v/a.mov" ? rows[0] : rows[1];
    const auto& b = rows[0].asset.id().rawValue() == "/v/a.mov" ? rows[1] : rows[0];
    EXPECT_EQ(a.asset.kind(), core::MediaKind::unknown);
    EXPECT_FALSE(a.asset.createdAt().has_value());
    EXPECT_EQ(a.asset.modifiedAt(), std::chrono::system_clock::time_point(std::chrono::milliseconds(12'500)));
    EXPECT_EQ(a.contentKey, "key-a");
    EXPECT_EQ(b.asset.kind(), core::MediaKind::rawImage);
    EXPECT_EQ(b.asset.createdAt(), std::chrono::system_clock::time_point(std::chrono::milliseconds(3'250)));
    EXPECT_EQ(b.contentKey, std::nullopt);
    EXPECT_EQ(DatabaseAssets(*db).fetchAssets(std::vector<std::string>{"key-a"}).size(), 1u);
    EXPECT_FALSE(DatabaseAssets(*db).fetchAsset(core::AssetID("/v/none.mov")).has_value());
}

TEST_F(DatabaseFixture, BulkReadsUseChunksOfFourHundred) {
    auto db = open();
    std::vector<core::MediaAsset> batch;
    std::vector<core::AssetID> wanted;
    for (int i = 0; i < 401; ++i) {
        batch.push_back(clip("/v/c" + std::to_string(1000 + i) + ".mov"));
        wanted.push_back(batch.back().id());
    }
    DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());
    std::vector<int> parameterCounts;
    testing::withConnection(*db, [&](sqlite3* c) {
        sqlite3_trace_v2(
            c, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                auto* counts = static_cast<std::vector<int>*>(context);
                counts->push_back(sqlite3_bind_parameter_count(static_cast<sqlite3_stmt*>(statement)));
                return 0;
            },
            &parameterCounts);
    });
    const auto rows = DatabaseAssets(*db).fetchAssets(wanted);
    EXPECT_EQ(rows.size(), 401u);
    EXPECT_EQ(parameterCounts, (std::vector<int>{400, 1}));
    parameterCounts.clear();
    EXPECT_TRUE(DatabaseAssets(*db).fetchAssets(std::vector<core::AssetID>{}).empty());
    EXPECT_TRUE(parameterCounts.empty());
    testing::withConnection(*db, [](sqlite3* c) { sqlite3_trace_v2(c, 0, nullptr, nullptr); });
}

TEST_F(DatabaseFixture, RowsUnderRootsAreAnExactPrefixRange) {
    auto db = open();
    const std::vector<std::string> stored{"/v/card",        "/v/card/a.mov",   "/v/card/sub/b.mov",
                                          "/v/card0/c.mov", "/v/card-2/d.mov", "/v/cardz/e.mov",
                                          "/w/f.mov"};
    std::vector<core::MediaAsset> batch;
    for (const auto& s : stored)
        batch.push_back(clip(s));
    DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());

    using Roots = std::vector<std::filesystem::path>;
    EXPECT_EQ(ids(DatabaseAssets(*db).fetchAssets(Roots{"/v/card"}, 100)),
              (std::vector<std::string>{"/v/card/a.mov", "/v/card/sub/b.mov"}));
    EXPECT_EQ(ids(DatabaseAssets(*db).fetchAssets(Roots{"/v/card/"}, 100)).size(),
              2u); // trailing separator standardized
    EXPECT_EQ(ids(DatabaseAssets(*db).fetchAssets(Roots{"/"}, 100)).size(), stored.size());
    // The limit applies per prefix; a row under two roots comes back once.
    EXPECT_EQ(ids(DatabaseAssets(*db).fetchAssets(Roots{"/v/card", "/v/card/sub"}, 1)),
              (std::vector<std::string>{"/v/card/a.mov", "/v/card/sub/b.mov"}));
    EXPECT_EQ(ids(DatabaseAssets(*db).fetchAssets(Roots{"/v/card", "/v/card/sub"}, 100)).size(), 2u);
    EXPECT_TRUE(DatabaseAssets(*db).fetchAssets(Roots{}, 100).empty());
    EXPECT_TRUE(DatabaseAssets(*db).fetchAssets(Roots{"/v"}, 0).empty());

    const auto plan =
        db->queryPlan("SELECT id FROM assets WHERE id >= ? AND id < ? ORDER BY id LIMIT 5", "/v/");
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan.front().find("SEARCH"), std::string::npos) << plan.front();
    EXPECT_TRUE(db->indexNames().contains("idx_assets_content_key"));
}

TEST_F(DatabaseFixture, ALinkedRootAlsoFindsRowsStoredUnderItsRealPath) {
    auto db = open();
    std::filesystem::create_directories(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    const std::string real = std::filesystem::canonical(dir / "real").string();
    DatabaseAssets(*db).upsertBatch({clip(real + "/a.mov"), clip((dir / "link").string() + "/b.mov")},
                                    std::chrono::system_clock::now());
    const auto rows = DatabaseAssets(*db).fetchAssets(std::vector<std::filesystem::path>{dir / "link"}, 10);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{(dir / "link").string() + "/b.mov", real + "/a.mov"}));
}

TEST_F(DatabaseFixture, RatingsAndFlagsLeaveOutEmptyValues) {
    auto db = open();
    db->exec("INSERT INTO assets (id, url, kind, size, modified_at, indexed_at, rating, review_flag) VALUES "
             "('a', 'a', 'video', 0, 0, 0, 0, 0), ('b', 'b', 'video', 0, 0, 0, NULL, NULL), "
             "('c', 'c', 'video', 0, 0, 0, 3, -1), ('d', 'd', 'video', 0, 0, 0, 5, 1)");
    const auto ratings = DatabaseAssets(*db).allRatings();
    const auto flags = DatabaseAssets(*db).allReviewFlags();
    EXPECT_EQ(ratings, (std::unordered_map<core::AssetID, std::int64_t>{{core::AssetID("c"), 3},
                                                                        {core::AssetID("d"), 5}}));
    EXPECT_EQ(flags, (std::unordered_map<core::AssetID, std::int64_t>{{core::AssetID("c"), -1},
                                                                      {core::AssetID("d"), 1}}));
}

// A read whose step fails part-way throws; it never hands back the rows before the failure as if
// they were all.
TEST_F(DatabaseFixture, ReadsThatStepIntoAnErrorThrowInsteadOfEndingEarly) {
    auto db = open();
    DatabaseAssets(*db).upsertBatch({clip("/v/a.mov"), clip("/v/b.mov"), clip("/v/c.mov")},
                                    std::chrono::system_clock::now());
    db->exec("UPDATE assets SET rating = 2, review_flag = 1");
    struct Read {
        std::string name;
        bool manyRows;
        std::function<void()> call;
    };
    const std::vector<Read> reads{
        {"queryInt", false, [&] { db->queryInt("SELECT 1"); }},
        {"queryString", false, [&] { db->queryString("SELECT 'x'"); }},
        {"fetchAsset", false, [&] { DatabaseAssets(*db).fetchAsset(core::AssetID("/v/a.mov")); }},
        {"assetCount", false, [&] { DatabaseAssets(*db).assetCount(); }},
        {"queryIntSet", true, [&] { db->queryIntSet("SELECT size FROM assets"); }},
        {"fetchAssets(ids)", true,
         [&] {
             DatabaseAssets(*db).fetchAssets(
                 std::vector<core::AssetID>{core::AssetID("/v/a.mov"), core::AssetID("/v/b.mov")});
         }},
        {"fetchAssets(underRoots)", true,
         [&] { DatabaseAssets(*db).fetchAssets(std::vector<std::filesystem::path>{"/v"}, 10); }},
        {"allRatings", true, [&] { DatabaseAssets(*db).allRatings(); }},
        {"allReviewFlags", true, [&] { DatabaseAssets(*db).allReviewFlags(); }},
        {"appliedMigrationVersions", true, [&] { db->appliedMigrationVersions(); }},
        {"queryPlan", true, [&] { db->queryPlan("SELECT * FROM assets", std::nullopt); }},
    };
    for (const auto& read : reads) {
        // The first step fails; for reads of many rows, also the step after the first row.
        std::vector<std::vector<std::int32_t>> failures{{SQLITE_IOERR}};
        if (read.manyRows) failures.push_back({0, SQLITE_CORRUPT});
        for (const auto& forced : failures) {
            db->setDebugForcedStepErrorsForTesting(forced);
            const auto error = caught(read.call);
            EXPECT_EQ(error.kind(), Kind::stepFailed) << read.name;
            EXPECT_EQ(error.code(), forced.back()) << read.name;
            EXPECT_TRUE(db->debugForcedStepErrorsForTesting().empty()) << read.name;
        }
    }
    db->setDebugForcedStepErrorsForTesting({0, SQLITE_CORRUPT});
    EXPECT_TRUE(db->indexNames().empty()); // the display read degrades to nothing, not to a part
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 3);
}

TEST_F(DatabaseFixture, TableNamesAreNeverSplicedAsSQL) {
    auto db = open();
    DatabaseAssets(*db).upsert(clip("/v/a.mov"), std::chrono::system_clock::now());
    EXPECT_EQ(db->tableCount("assets"), 1);
    const auto error = caught([&] { db->tableCount("assets; DROP TABLE assets; --"); });
    EXPECT_EQ(error.kind(), Kind::prepareFailed);
    EXPECT_TRUE(db->tableExists("assets"));
    EXPECT_FALSE(db->tableExists("assets' OR '1'='1"));
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);
}

TEST(DatabaseSouredCodes, CorruptMisuseAndNotADatabaseAreSoured) {
    for (const std::int32_t code : {11, 21, 26, 267, 523})
        EXPECT_TRUE(Database::isSouredResultCode(code)) << code;
    for (const std::int32_t code : {0, 5, 10, 8, 13})
        EXPECT_FALSE(Database::isSouredResultCode(code)) << code;
}

TEST_F(DatabaseFixture, SelfHealReopensASoundFileAndRecordsIt) {
    auto db = open();
    DatabaseAssets(*db).upsert(clip("/v/a.mov"), std::chrono::system_clock::now());
    db->selfHeal(SQLITE_CORRUPT, "executeSearch");
    EXPECT_EQ(db->selfHealCount(), 1);
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);
    EXPECT_EQ(db->journalMode(), "wal");
    db->selfHeal(SQLITE_MISUSE, "again");
    const auto events = DatabaseHealthLog::shared().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "connection-healed");
    EXPECT_EQ(events[0].dbPath, (dir / "index.db").string());
    EXPECT_EQ(events[0].code, SQLITE_CORRUPT);
    EXPECT_EQ(events[0].context, "executeSearch");
    EXPECT_EQ(events[0].detail, "file verified ok on a fresh connection; connection reopened (heal #1)");
    EXPECT_EQ(events[1].detail, "file verified ok on a fresh connection; connection reopened (heal #2)");
}

TEST_F(DatabaseFixture, SelfHealOfTheInMemoryIndexIsRefused) {
    auto db = Database::inMemory();
    const auto error = caught([&] { db->selfHeal(SQLITE_CORRUPT, "ctx"); });
    EXPECT_EQ(error.kind(), Kind::fileDamaged);
    EXPECT_EQ(error.path(), ":memory:");
    EXPECT_EQ(error.detail(), "in-memory connection soured (rc=11); no file to heal from");
    const auto events = DatabaseHealthLog::shared().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "self-heal-refused");
    EXPECT_EQ(events[0].detail, "in-memory database has no file to verify");
    EXPECT_TRUE(db->isOpen());
}

// Overwrites one leaf page of the clip table in the middle of the file.
void corruptALeafPageOfAssets(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT pageno FROM dbstat WHERE name = 'assets' AND pagetype = 'leaf' "
                                 "ORDER BY pageno",
                                 -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    std::vector<std::int64_t> pages;
    while (sqlite3_step(statement) == SQLITE_ROW)
        pages.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    ASSERT_GT(pages.size(), 4u);
    std::string bytes = testing::readBytes(file);
    const std::size_t offset = static_cast<std::size_t>(pages[pages.size() / 2] - 1) * 4096;
    for (std::size_t i = 0; i < 4096; ++i)
        bytes[offset + i] = static_cast<char>(0xA5);
    testing::writeBytes(file, bytes);
}

TEST_F(DatabaseFixture, ADamagedFileFailsItsReadsIsReportedAndKept) {
    {
        auto db = open();
        std::vector<core::MediaAsset> batch;
        for (int i = 0; i < 3000; ++i)
            batch.push_back(clip("/v/" + std::to_string(100000 + i) + std::string(60, 'p') + ".mov"));
        DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());
    }
    corruptALeafPageOfAssets(dir / "index.db");
    const std::string damaged = testing::readBytes(dir / "index.db");

    Database db(dir / "index.db", Database::Options{.walCheckpointOnOpen = false});
    const auto readError =
        caught([&] { DatabaseAssets(db).fetchAssets(std::vector<std::filesystem::path>{"/v"}, 10'000); });
    EXPECT_EQ(readError.kind(), Kind::stepFailed);
    ASSERT_TRUE(Database::isSouredResultCode(readError.code())) << readError.what();

    const auto healError = caught([&] { db.selfHeal(readError.code(), "paint"); });
    EXPECT_EQ(healError.kind(), Kind::fileDamaged);
    EXPECT_NE(healError.detail(), "ok");
    EXPECT_EQ(db.selfHealCount(), 0);
    const auto events = DatabaseHealthLog::shared().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "file-damaged");
    EXPECT_EQ(events[0].detail, healError.detail());
    EXPECT_EQ(events[0].context, "paint");
    db.close();
    EXPECT_TRUE(testing::readBytes(dir / "index.db") == damaged);
}

TEST_F(DatabaseFixture, AFullDiskFailsTheBatchAndKeepsTheIndexSound) {
    auto db = open();
    DatabaseAssets(*db).upsert(clip("/v/kept.mov"), std::chrono::system_clock::now());
    const auto pages = db->queryInt("PRAGMA page_count").value_or(0);
    db->exec("PRAGMA max_page_count = " + std::to_string(pages + 3));
    std::vector<core::MediaAsset> batch;
    for (int i = 0; i < 2000; ++i)
        batch.push_back(clip("/v/full/" + std::to_string(i) + std::string(100, 'f') + ".mov"));
    const auto error =
        caught([&] { DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now()); });
    EXPECT_EQ(error.code(), SQLITE_FULL) << error.what();
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);
    db->close();
    EXPECT_EQ(Database::integrityVerdictOnFreshConnection((dir / "index.db").string()), "ok");
}

TEST_F(DatabaseFixture, ABusyIndexWaitsOutTheBusyTimeThenFailsWithNothingWritten) {
    auto db = open();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "index.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Released within the busy wait: the write goes through.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    DatabaseAssets(*db).upsertBatch({clip("/v/a.mov")}, std::chrono::system_clock::now());
    releaser.join();
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);

    // Held past it: the batch fails as busy and leaves nothing.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    const auto error = caught([&] {
        DatabaseAssets(*db).upsertBatch({clip("/v/b.mov"), clip("/v/c.mov")},
                                        std::chrono::system_clock::now());
    });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
    EXPECT_EQ(error.code() & 0xFF, SQLITE_BUSY) << error.what();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 1);
}

// A process killed in the middle of a batch leaves the index sound, with each batch whole or absent.
TEST_F(DatabaseFixture, AKilledWriterLeavesEachBatchWholeOrAbsent) {
    constexpr int kBatch = 20'000;
    int killedWithinBatchOne = 0;
    for (const int delayMs : {0, 3, 10, 25, 60}) {
        const std::filesystem::path file = dir / ("killed-" + std::to_string(delayMs) + ".db");
        testing::ChildProcess child(
            {testing::helperPath(), "batch", file.string(), std::to_string(kBatch), "50"});
        ASSERT_TRUE(child.expectLine("ready")) << delayMs;
        ASSERT_TRUE(child.expectLine("begin 1")) << delayMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        child.kill(SIGKILL);
        child.wait();

        EXPECT_EQ(Database::integrityVerdictOnFreshConnection(file.string()), "ok") << delayMs;
        Database reopened(file, Database::Options{});
        const std::int64_t count = DatabaseAssets(reopened).assetCount();
        EXPECT_GE(count, kBatch) << delayMs; // batch 0 finished before batch 1 began
        EXPECT_EQ(count % kBatch, 0) << "a partial batch after " << delayMs << " ms: " << count;
        if (count == kBatch) ++killedWithinBatchOne; // begun, never committed
    }
    EXPECT_GT(killedWithinBatchOne, 0) << "no kill landed inside a batch";
}

TEST_F(DatabaseFixture, MetadataClockAndColumnReads) {
    auto db = Database::inMemory();
    db->runMigrations();
    const core::AssetID id("/Volumes/A/clip.mov");
    DatabaseAssets(*db).upsert(testing::clip(id.rawValue()), std::chrono::system_clock::now());

    DatabaseMetadata(*db).setMetadataUpdatedAt(1234.5, id);
    EXPECT_EQ(db->queryString("SELECT metadata_updated_at FROM assets"), "1234.5");
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("size", id), 100);
    EXPECT_EQ(DatabaseMetadata(*db).metadataText("url", id), id.rawValue());
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", id), std::nullopt);
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("size", core::AssetID("/nowhere")), std::nullopt);
    // Unknown columns, and text that would change the statement, are refused.
    EXPECT_THROW(DatabaseMetadata(*db).metadataInt("no_such_column", id), DatabaseError);
    EXPECT_THROW(DatabaseMetadata(*db).metadataText("url FROM assets; DROP TABLE assets; --", id),
                 DatabaseError);
    EXPECT_TRUE(db->tableExists("assets"));

    EXPECT_EQ(DatabaseMetadata::NativeScalarClock::clockColumn("color_label"), "color_label_clock");
    EXPECT_EQ(DatabaseMetadata::NativeScalarClock::clockColumn("reframe"), std::nullopt);

    db->close();
    DatabaseMetadata(*db).setMetadataUpdatedAt(1.0, id); // closed: nothing happens, nothing thrown
}

} // namespace
} // namespace quillon::index
