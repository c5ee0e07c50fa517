#include "index/db/Database.h"
#include "index/tables/timeline/DatabaseMarkers.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace quillon::index {
namespace {

using sidecar::LogSource;
using sidecar::Marker;
using Kind = DatabaseError::Kind;

constexpr double kNow = 5000;

Marker marker(std::string id, std::int64_t tMs, double updatedAt, std::string name = "m") {
    Marker m;
    m.id = std::move(id);
    m.tMs = tMs;
    m.durationMs = 0;
    m.color = "blue";
    m.name = std::move(name);
    m.createdAt = core::unixTime(10);
    m.updatedAt = core::unixTime(updatedAt);
    return m;
}

class MarkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_shared<Database>(
            Database::inMemoryURL(), Database::Options{.inMemory = true, .now = [] {
                                                           return Database::Clock::time_point(
                                                               std::chrono::seconds(static_cast<long>(kNow)));
                                                       }});
        db->runMigrations();
        for (const auto& id : {a, b})
            DatabaseAssets(*db).upsert(testing::clip(id.rawValue()), Database::Clock::now());
    }

    double stamp(const core::AssetID& id) {
        return static_cast<double>(DatabaseMetadata(*db).metadataInt("metadata_updated_at", id).value_or(-1));
    }

    // Every row of the table in key order, as text, for "nothing changed" checks.
    std::string tableDump() {
        return testing::withConnection(*db, [](sqlite3* c) {
            std::string out;
            Statement s(
                c, "SELECT asset_id, id, t_ms, name, deleted, updated_at FROM markers ORDER BY asset_id, id");
            while (s.step())
                out += s.text(0) + "|" + s.text(1) + "|" + s.text(2) + "|" + s.text(3) + "|" + s.text(4) +
                       "|" + s.text(5) + "\n";
            return out;
        });
    }

    std::vector<Marker> fetchAll(const core::AssetID& id) {
        Database::Access access(*db);
        return DatabaseMarkers::fetchMarkers(access, id);
    }

    // Writes the row as given, no stamp.
    void write(const core::AssetID& id, const Marker& m) {
        Database::Access access(*db);
        DatabaseMarkers::writeMarker(access, id, m);
    }

    void apply(const core::AssetID& id, const std::vector<Marker>& list, bool authoritative) {
        Database::Access access(*db);
        DatabaseMarkers::applyMarkers(access, id, list, authoritative);
    }

    DatabaseMarkers markers() { return DatabaseMarkers(*db); }

    core::AssetID a{"/v/a.mov"};
    core::AssetID b{"/v/b.mov"};
    std::shared_ptr<Database> db;
};

TEST_F(MarkersTest, AddStoresAsGivenAndReadsDecode) {
    Marker m = marker("ABC-1", -40, 20);
    m.durationMs = 1500;
    m.source = LogSource::ai;
    m.comment = "note";
    m.author = "@kim";
    markers().addMarker(m, a);
    db->exec("INSERT INTO markers (id, asset_id, t_ms, source, created_at, updated_at) "
             "VALUES ('x2', '/v/a.mov', 7, 'AI', 1, 2)");

    const auto live = markers().markers(a);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].id, "abc-1"); // read back lower-cased
    EXPECT_EQ(live[0].tMs, -40);    // not clamped
    EXPECT_EQ(live[0].durationMs, 1500);
    EXPECT_EQ(live[0].source, LogSource::ai);
    EXPECT_EQ(live[0].comment, "note");
    EXPECT_EQ(live[0].author, "@kim");
    EXPECT_EQ(live[0].updatedAt, core::unixTime(20));
    EXPECT_EQ(live[1].id, "x2");
    EXPECT_EQ(live[1].color, "green");          // column default
    EXPECT_EQ(live[1].source, LogSource::user); // "AI" is not "ai"
    EXPECT_EQ(live[1].name, std::nullopt);
    EXPECT_EQ(stamp(a), kNow);
    EXPECT_EQ(testing::withConnection(*db, [](sqlite3* c) {
        Statement s(c, "SELECT id FROM markers WHERE t_ms = -40");
        s.step();
        return s.text(0);
    }),
              "ABC-1"); // written exactly as passed in
}

TEST_F(MarkersTest, UpdateFollowsTheMarkersOwnClock) {
    struct Case {
        const char* what;
        std::optional<double> stored;
        double incoming;
        bool written;
    };
    const std::vector<Case> cases{
        {"same clock is written", 100, 100, true},
        {"a millisecond older is refused", 100, 99.999, false},
        {"newer is written", 100, 101, true},
        {"no row is inserted", std::nullopt, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.stored) write(a, marker("k", 1, *c.stored, "old"));
        EXPECT_EQ(markers().updateMarker(marker("k", 2, c.incoming, "new"), a), c.written);
        const auto rows = fetchAll(a);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(*rows[0].name, c.written ? "new" : "old");
        EXPECT_EQ(stamp(a), c.written ? kNow : 0);
    }
}

TEST_F(MarkersTest, DeleteTombstonesTheMatchingRowOnly) {
    markers().addMarker(marker("m1", 10, 1), a);
    markers().addMarker(marker("m1", 10, 1), b);
    markers().addMarker(marker("UPPER", 20, 1), a); // stored under a non-lower-case id
    db->exec("UPDATE assets SET metadata_updated_at = 0");

    markers().deleteMarker("nope", a);
    EXPECT_EQ(stamp(a), 0) << "no match: no stamp";
    EXPECT_EQ(markers().markers(a).size(), 2u);

    markers().deleteMarker("M1", a);
    markers().deleteMarker("upper", a);
    EXPECT_TRUE(markers().markers(a).empty());
    EXPECT_EQ(markers().markers(b).size(), 1u) << "another clip's marker of the same id stays";
    EXPECT_EQ(stamp(a), kNow);
    const auto all = fetchAll(a);
    ASSERT_EQ(all.size(), 2u) << "the tombstones replace the rows, none is added";
    for (const auto& m : all) {
        EXPECT_TRUE(m.deleted);
        EXPECT_GT(core::unixSeconds(m.updatedAt), 1'600'000'000) << "wall-clock time";
    }

    // Deleting again renews the tombstone and stamps again.
    db->exec("UPDATE markers SET updated_at = 3 WHERE id = 'm1'");
    db->exec("UPDATE assets SET metadata_updated_at = 0");
    markers().deleteMarker("m1", a);
    EXPECT_GT(core::unixSeconds(fetchAll(a)[0].updatedAt), 3);
    EXPECT_EQ(stamp(a), kNow);
}

TEST_F(MarkersTest, TombstonesAreSkippedByLiveReadsOnly) {
    markers().addMarker(marker("m2", 30, 1), a);
    markers().addMarker(marker("m1", 10, 1), a);
    markers().addMarker(marker("m0", 10, 1), b);
    markers().deleteMarker("m2", a);
    markers().deleteMarker("m1", a);
    markers().addMarker(marker("b2", 5, 1, "x"), b);
    db->exec("UPDATE markers SET author = '@z' WHERE id = 'm0'");
    db->exec("UPDATE markers SET author = '@A' WHERE id = 'b2'");
    db->exec("UPDATE markers SET author = '@q' WHERE id = 'm1'");

    EXPECT_TRUE(markers().markers(a).empty());
    EXPECT_EQ(markers().markerCountsByAsset(), (std::unordered_map<core::AssetID, std::int64_t>{{b, 2}}));
    const auto all = fetchAll(a);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, "m1"); // t_ms order
    EXPECT_EQ(markers().markerAuthors(), (std::vector<std::string>{"@A", "@z"})) << "byte order, live only";
    const auto batch = markers().markers(std::vector<core::AssetID>{a, b});
    EXPECT_FALSE(batch.contains(a));
    ASSERT_TRUE(batch.contains(b));
    EXPECT_EQ(batch.at(b)[0].id, "b2");
}

TEST_F(MarkersTest, BatchReadSpansChunks) {
    std::vector<core::AssetID> ids;
    for (int i = 0; i < 401; ++i)
        ids.emplace_back("/v/c" + std::to_string(i));
    for (const auto& id : {ids.front(), ids.back()}) {
        DatabaseAssets(*db).upsert(testing::clip(id.rawValue()), Database::Clock::now());
        markers().addMarker(marker("late", 50, 1), id);
        markers().addMarker(marker("early", 5, 1), id);
    }
    const auto out = markers().markers(ids);
    EXPECT_EQ(out.size(), 2u);
    for (const auto& id : {ids.front(), ids.back()}) {
        ASSERT_TRUE(out.contains(id)) << id.rawValue();
        ASSERT_EQ(out.at(id).size(), 2u);
        EXPECT_EQ(out.at(id)[0].id, "early");
    }
    EXPECT_TRUE(markers().markers(std::vector<core::AssetID>{}).empty());
}

TEST_F(MarkersTest, ExportJoinCarriesClipInfoAndDropsOrphans) {
    db->exec("UPDATE assets SET duration_ms = 60000, fps = 25 WHERE id = '/v/a.mov'");
    markers().addMarker(marker("m1", 10, 1), a);
    markers().addMarker(marker("m2", 5, 1), a);
    markers().addMarker(marker("m3", 5, 1), b);
    db->exec("PRAGMA foreign_keys=OFF");
    db->exec(
        "INSERT INTO markers (id, asset_id, t_ms, created_at, updated_at) VALUES ('o', '/gone', 1, 1, 1)");
    db->exec("PRAGMA foreign_keys=ON");

    const auto out = markers().liveMarkersWithClipInfo();
    EXPECT_EQ(out.size(), 2u);
    ASSERT_TRUE(out.contains(a));
    EXPECT_EQ(out.at(a).durationMs, 60000);
    EXPECT_EQ(out.at(a).fps, 25.0);
    ASSERT_EQ(out.at(a).markers.size(), 2u);
    EXPECT_EQ(out.at(a).markers[0].id, "m2");
    EXPECT_EQ(out.at(b).durationMs, std::nullopt);
    EXPECT_EQ(out.at(b).fps, std::nullopt);
}

TEST_F(MarkersTest, SidecarApplyMergesOrReplacesWithoutStamping) {
    write(a, marker("keep", 1, 500, "index"));
    Marker gone = marker("gone", 2, 1, "index");
    gone.deleted = true;
    write(a, gone);
    const std::vector<Marker> sidecar{marker("keep", 9, 900, "sidecar"), marker("gone", 9, 900, "sidecar"),
                                      marker("new", 3, 1, "sidecar")};

    apply(a, sidecar, false);
    auto rows = fetchAll(a);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& m : rows)
        EXPECT_EQ(*m.name, m.id == "new" ? "sidecar" : "index") << m.id << ": an existing row stands";

    Marker tomb = marker("t", 4, 1);
    tomb.deleted = true;
    apply(a, {marker("only", 1, 1), tomb}, true);
    rows = fetchAll(a);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "only");
    EXPECT_TRUE(rows[1].deleted) << "tombstones of the list are written too";
    EXPECT_EQ(stamp(a), 0);
}

// A read that decides a write fails with its step, and nothing is written: the stored rows and the
// clip's stamp stay as they were.
TEST_F(MarkersTest, FailedReadsStopTheirWrites) {
    struct Case {
        const char* what;
        std::function<void()> op;
    };
    const std::vector<Case> cases{
        {"update's clock read", [&] { markers().updateMarker(marker("k", 1, 1, "sidecar"), a); }},
        {"delete's row read", [&] { markers().deleteMarker("k", a); }},
        {"merge apply's existence check", [&] { apply(a, {marker("k", 1, 999, "x")}, false); }},
        {"authoritative apply's delete", [&] { apply(a, {marker("n", 1, 1, "x")}, true); }},
        {"add's upsert", [&] { markers().addMarker(marker("k", 1, 1, "x"), a); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        write(a, marker("k", 7, 100, "index"));
        const std::string before = tableDump();
        db->queueForcedStepErrorForTesting(SQLITE_IOERR);
        try {
            c.op();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), Kind::stepFailed);
            EXPECT_EQ(error.code(), SQLITE_IOERR);
        }
        EXPECT_EQ(tableDump(), before);
        EXPECT_EQ(stamp(a), 0);
    }
}

TEST_F(MarkersTest, UnpreparableStatementsThrowExceptForDisplayReads) {
    markers().addMarker(marker("m", 1, 1), a);
    db->exec("DROP TABLE markers");
    EXPECT_TRUE(markers().markerCountsByAsset().empty());
    EXPECT_TRUE(markers().markerAuthors().empty());
    const std::vector<std::pair<const char*, std::function<void()>>> throwing{
        {"batch", [&] { markers().markers(std::vector<core::AssetID>{a}); }},
        {"fetchMarkers", [&] { fetchAll(a); }},
        {"delete", [&] { markers().deleteMarker("m", a); }},
    };
    for (const auto& [what, op] : throwing) {
        SCOPED_TRACE(what);
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), Kind::prepareFailed);
        }
    }
}

TEST_F(MarkersTest, DisplayReadsAnswerWhatTheyReadAndRecordTheFailure) {
    struct Case {
        const char* site;
        std::function<std::vector<std::string>()> ids; // marker ids the read answers with
    };
    const std::vector<Case> reads{
        {"markers.forAsset",
         [&] {
             std::vector<std::string> out;
             for (const auto& m : markers().markers(a))
                 out.push_back(m.id);
             return out;
         }},
        {"markers.withClipInfo",
         [&] {
             std::vector<std::string> out;
             for (const auto& [clip, info] : markers().liveMarkersWithClipInfo())
                 for (const auto& m : info.markers)
                     out.push_back(clip.rawValue() + ":" + m.id);
             return out;
         }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.site);
        SetUp();
        markers().addMarker(marker("m1", 1, 1), a);
        markers().addMarker(marker("m2", 2, 1), a);
        IndexReadHealth::shared().resetForTesting();

        // A step that fails after the first row: the first row is the answer.
        db->setDebugForcedStepErrorsForTesting({0, SQLITE_IOERR});
        const auto partial = read.ids();
        ASSERT_EQ(partial.size(), 1u);
        EXPECT_NE(partial.front().find("m1"), std::string::npos);
        EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{read.site});

        // A statement that cannot be prepared: nothing, recorded.
        IndexReadHealth::shared().resetForTesting();
        db->exec("DROP TABLE markers");
        EXPECT_TRUE(read.ids().empty());
        EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{read.site});
    }
    IndexReadHealth::shared().resetForTesting();
}

TEST_F(MarkersTest, ClosedIndexDoesNothing) {
    db->close();
    markers().addMarker(marker("m", 1, 1), a);
    EXPECT_FALSE(markers().updateMarker(marker("m", 1, 1), a));
    markers().deleteMarker("m", a);
    EXPECT_TRUE(markers().markers(a).empty());
    EXPECT_TRUE(markers().markers(std::vector<core::AssetID>{a}).empty());
    EXPECT_TRUE(markers().markerCountsByAsset().empty());
    EXPECT_TRUE(markers().liveMarkersWithClipInfo().empty());
    EXPECT_TRUE(markers().markerAuthors().empty());
}

} // namespace
} // namespace quillon::index
