#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/TestSchema.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/clips/DatabaseRehome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace quillon::index {
namespace {

using testing::clip;
using Snapshot = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> column(Database& db, const std::string& sql) {
    return testing::withConnection(db, [&](sqlite3* handle) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        std::sort(out.begin(), out.end());
        return out;
    });
}

// What rehome may change: one entry per asset column value and per row (copied rows compared
// without their surrogate ids).
Snapshot snapshot(Database& db) {
    return {
        {"assets", column(db, "SELECT id || '|title|' || ifnull(title, '-') FROM assets UNION ALL "
                              "SELECT id || '|rating|' || ifnull(rating, '-') FROM assets UNION ALL "
                              "SELECT id || '|capture_device|' || ifnull(capture_device, '-') FROM assets")},
        {"transcripts", column(db, "SELECT asset_id || '|' || text FROM transcripts")},
        {"tags", column(db, "SELECT asset_id || '|' || tag || '|' || source FROM tags")},
        {"embeddings", column(db, "SELECT asset_id || '|' || kind || '|' || t_ms FROM embeddings")},
        {"tech_metadata",
         column(db, "SELECT asset_id || '|' || ifnull(camera_make, '-') FROM tech_metadata")},
    };
}

// A fresh in-memory index holding the same data (faster than building it again).
std::shared_ptr<Database> copyOf(Database& source) {
    auto out = Database::inMemory();
    testing::withConnection(source, [&](sqlite3* from) {
        testing::withConnection(*out, [&](sqlite3* to) {
            sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
            EXPECT_NE(backup, nullptr);
            EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
            sqlite3_backup_finish(backup);
        });
    });
    return out;
}

class RehomeFixture : public ::testing::Test {
protected:
    void SetUp() override { db = fresh(); }
    static std::shared_ptr<Database> fresh() {
        auto out = Database::inMemory();
        out->runMigrations();
        return out;
    }
    static void add(Database& into, const std::string& id, const std::string& key,
                    core::MediaKind kind = core::MediaKind::video) {
        DatabaseAssets(into).upsert(clip(id, 100, kind), std::chrono::system_clock::now());
        DatabaseContentKeys(into).setContentKey(key, core::AssetID(id));
    }
    static void giveTranscript(Database& into, const std::string& id, const std::string& text) {
        into.exec("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES ('" +
                  id + "', 'en', 'm', 0, 10, '" + text + "')");
    }
    static void giveTag(Database& into, const std::string& id, const std::string& tag) {
        into.exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('" + id + "', '" + tag +
                  "', 'user', 1)");
    }
    std::optional<std::string> text(const std::string& columnName, const std::string& id) {
        return DatabaseMetadata(*db).metadataText(columnName, core::AssetID(id));
    }
    std::vector<std::string> rowsOf(const std::string& table, const std::string& id) {
        return column(*db, "SELECT asset_id FROM " + table + " WHERE asset_id = '" + id + "'");
    }

    std::shared_ptr<Database> db;
};

// One donor with metadata, one bare target of the same key: what moves depends on kind and place.
TEST_F(RehomeFixture, WhatMovesDependsOnKindAndPlace) {
    struct Case {
        const char* what;
        std::string target;
        core::MediaKind kind;
        bool derived; // rows and derived columns
        bool user;    // title, rating, notes
    };
    const std::vector<Case> cases{
        {"moved to another folder", "/n/clip.mov", core::MediaKind::video, true, true},
        {"renamed in the same folder", "/m/renamed.mov", core::MediaKind::video, true, true},
        {"copy under another name elsewhere", "/n/other.mov", core::MediaKind::video, true, false},
        {"same key, other kind", "/m/clip.jpg", core::MediaKind::image, false, false},
        {"virtual sub-clip of the donor", "/m/clip.mov#v=abcd1234", core::MediaKind::video, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db = fresh();
        add(*db, "/m/clip.mov", "K");
        db->exec("UPDATE assets SET title = 'T', rating = 4, notes = 'n', capture_device = 'cam' "
                 "WHERE id = '/m/clip.mov'");
        giveTranscript(*db, "/m/clip.mov", "hello");
        giveTag(*db, "/m/clip.mov", "beach");
        add(*db, c.target, "K", c.kind);
        // A virtual id never gets a key through setContentKey; give it one directly.
        db->exec("UPDATE assets SET content_key = 'K' WHERE id = '" + c.target + "'");

        const auto result = DatabaseRehome(*db).rehomeMetadataByContentKey();
        EXPECT_EQ(result.groups, c.derived ? 1 : 0);
        EXPECT_EQ(rowsOf("transcripts", c.target).size(), c.derived ? 1u : 0u);
        EXPECT_EQ(rowsOf("tags", c.target).size(), c.derived ? 1u : 0u);
        EXPECT_EQ(text("capture_device", c.target),
                  c.derived ? std::optional<std::string>("cam") : std::nullopt);
        EXPECT_EQ(text("title", c.target), c.user ? std::optional<std::string>("T") : std::nullopt);
        EXPECT_EQ(text("notes", c.target), c.user ? std::optional<std::string>("n") : std::nullopt);
        EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", core::AssetID(c.target)),
                  c.user ? std::optional<std::int64_t>(4) : std::nullopt);
        // The donor is never changed.
        EXPECT_EQ(rowsOf("transcripts", "/m/clip.mov").size(), 1u);
    }
}

TEST_F(RehomeFixture, NothingThatExistsIsOverwrittenAndTheFirstDonorWins) {
    add(*db, "/m/a.mov", "K");
    add(*db, "/m/b.mov", "K");
    add(*db, "/m/c.mov", "K");
    add(*db, "/m/c.jpg", "K", core::MediaKind::image);
    db->exec("UPDATE assets SET title = 'first', rating = 5 WHERE id = '/m/a.mov'");
    db->exec("UPDATE assets SET title = 'second' WHERE id = '/m/b.mov'");
    db->exec("UPDATE assets SET rating = 2 WHERE id = '/m/c.mov'");
    giveTag(*db, "/m/a.mov", "beach");
    giveTag(*db, "/m/a.mov", "sunset");
    giveTag(*db, "/m/c.mov", "own");

    const auto first = DatabaseRehome(*db).rehomeMetadataByContentKey();
    EXPECT_EQ(first.groups, 1);
    EXPECT_EQ(first.rows, 2); // b receives a's two tags; c keeps its own
    // Three members: six ordered pairs, each filled once for derived and once for user columns.
    EXPECT_EQ(first.cols, 12);

    EXPECT_EQ(text("title", "/m/c.mov"), "first");
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", core::AssetID("/m/c.mov")), 2);
    EXPECT_EQ(DatabaseMetadata(*db).metadataInt("rating", core::AssetID("/m/b.mov")), 5);
    EXPECT_EQ(text("title", "/m/b.mov"), "second");
    EXPECT_EQ(column(*db, "SELECT tag FROM tags WHERE asset_id = '/m/c.mov'"),
              std::vector<std::string>{"own"});
    EXPECT_EQ(text("title", "/m/c.jpg"), std::nullopt);

    const auto again = DatabaseRehome(*db).rehomeMetadataByContentKey();
    EXPECT_EQ(again, (DatabaseRehome::RehomeResult{1, 0, 12}));
}

// A file name may hold a line feed: a clip whose name contains another clip's path must not pull
// that clip into its group.
TEST_F(RehomeFixture, IdsHoldingLineFeedsStayWhole) {
    const std::string odd = "/m/x.mov\n/m/c.mov";
    add(*db, "/m/b.mov", "K");
    add(*db, odd, "K");
    add(*db, "/m/c.mov", "L");
    db->exec("UPDATE assets SET title = 'B' WHERE id = '/m/b.mov'");
    giveTranscript(*db, "/m/b.mov", "hello");

    const auto result = DatabaseRehome(*db).rehomeMetadataByContentKey();
    EXPECT_EQ(result.groups, 1);
    EXPECT_EQ(text("title", "/m/c.mov"), std::nullopt);
    EXPECT_TRUE(rowsOf("transcripts", "/m/c.mov").empty());
    EXPECT_EQ(rowsOf("transcripts", odd).size(), 1u);
}

// An older schema: only the columns and tables it has take part.
TEST_F(RehomeFixture, WorksOnTheColumnsAndTablesTheSchemaHas) {
    auto small = std::make_shared<Database>(
        Database::inMemoryURL(), Database::Options{.walCheckpointOnOpen = false, .inMemory = true});
    small->runMigrations(testing::clipTableMigrations());
    add(*small, "/m/a.mov", "K");
    add(*small, "/n/a.mov", "K");
    small->exec("UPDATE assets SET title = 'T' WHERE id = '/m/a.mov'");
    small->exec("INSERT INTO tags (asset_id, tag) VALUES ('/m/a.mov', 'beach')");

    const auto result = DatabaseRehome(*small).rehomeMetadataByContentKey();
    EXPECT_EQ(result, (DatabaseRehome::RehomeResult{1, 1, 2})); // no derived columns exist: user fills only
    EXPECT_EQ(DatabaseMetadata(*small).metadataText("title", core::AssetID("/n/a.mov")), "T");
    EXPECT_EQ(small->tableCount("tags"), 2);
}

TEST_F(RehomeFixture, ClosedIndexDoesNothing) {
    db->close();
    EXPECT_EQ(DatabaseRehome(*db).rehomeMetadataByContentKey(), DatabaseRehome::RehomeResult{});
}

// A failure at any step of a run. Whatever fails, the index ends up holding a part of what a clean
// run writes, never more (a failed "has rows" read must not make a clip with rows receive more), and
// a bucket that is not counted wrote nothing.
TEST_F(RehomeFixture, AFailureAtAnyStepWritesOnlyPartOfACleanRun) {
    const auto build = [] {
        auto out = fresh();
        add(*out, "/m/a.mov", "K");
        add(*out, "/n/a.mov", "K");
        add(*out, "/o/copy.mov", "K");
        out->exec("UPDATE assets SET title = 'A', capture_device = 'cam' WHERE id = '/m/a.mov'");
        giveTranscript(*out, "/m/a.mov", "hello");
        giveTag(*out, "/m/a.mov", "beach");
        out->exec("INSERT INTO embeddings (asset_id, kind, t_ms, model, dim, vector) VALUES "
                  "('/m/a.mov', 'clip', 0, 'm', 1, x'00')");
        out->exec(
            "INSERT INTO tech_metadata (asset_id, camera_make, updated_at) VALUES ('/m/a.mov', 'Maker', 1)");
        giveTranscript(*out, "/n/a.mov", "own words");
        giveTag(*out, "/n/a.mov", "keep");
        return out;
    };
    const auto original = snapshot(*build());
    auto cleanDB = build();
    const auto clean = DatabaseRehome(*cleanDB).rehomeMetadataByContentKey();
    const auto cleanState = snapshot(*cleanDB);
    ASSERT_EQ(clean.groups, 1);
    ASSERT_NE(cleanState, original);

    auto counter = build();
    counter->setDebugForcedStepErrorsForTesting(std::vector<std::int32_t>(100000, 0));
    DatabaseRehome(*counter).rehomeMetadataByContentKey();
    const std::size_t steps = 100000 - counter->debugForcedStepErrorsForTesting().size();
    ASSERT_GT(steps, 10u);

    int rolledBack = 0;
    int partial = 0;
    const auto prepared = build();
    for (std::size_t k = 0; k < steps; ++k) {
        SCOPED_TRACE("failing step " + std::to_string(k));
        auto run = copyOf(*prepared);
        std::vector<std::int32_t> forced(k, 0);
        forced.push_back(SQLITE_IOERR);
        run->setDebugForcedStepErrorsForTesting(forced);
        const auto result = DatabaseRehome(*run).rehomeMetadataByContentKey();
        const auto state = snapshot(*run);
        for (const auto& [table, rows] : state) {
            const auto& allowed = cleanState.at(table);
            const auto& before = original.at(table);
            for (const auto& row : rows)
                EXPECT_TRUE(std::binary_search(allowed.begin(), allowed.end(), row) ||
                            std::binary_search(before.begin(), before.end(), row))
                    << table << ": " << row;
            EXPECT_LE(rows.size(), allowed.size()) << table;
        }
        if (result.groups == 0) {
            EXPECT_EQ(state, original);
            EXPECT_EQ(result, DatabaseRehome::RehomeResult{});
            ++rolledBack;
        } else if (state != cleanState) {
            ++partial;
        }
    }
    EXPECT_GT(rolledBack, 0); // failed reads
    EXPECT_GT(partial, 0);    // failed writes
}

} // namespace
} // namespace quillon::index
