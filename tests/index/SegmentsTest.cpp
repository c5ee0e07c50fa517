#include "index/db/Database.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace quillon::index {
namespace {

using sidecar::LogSource;
using sidecar::Segment;
using Kind = DatabaseError::Kind;

constexpr double kNow = 1'800'000'000.5;
const core::AssetID kClip("/V/a.mov");

Segment seg(const std::string& id, std::int64_t in, std::int64_t out, double updated = 100.0) {
    Segment s;
    s.id = id;
    s.tInMs = in;
    s.tOutMs = out;
    s.createdAt = core::unixTime(50.0);
    s.updatedAt = core::unixTime(updated);
    return s;
}

std::vector<std::string> idsOf(const std::vector<Segment>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.id);
    return out;
}

class SegmentsFixture : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    void fresh() {
        db = std::make_unique<Database>(
            Database::inMemoryURL(),
            Database::Options{.inMemory = true, .now = [] {
                                  return std::chrono::system_clock::time_point(
                                      std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(kNow)));
                              }});
        db->runMigrations();
        addClip(kClip.rawValue());
    }

    // No segments, and the clip unstamped.
    void reset() { db->exec("DELETE FROM segments; UPDATE assets SET metadata_updated_at = 0"); }

    void addClip(const std::string& path) {
        DatabaseAssets(*db).upsert(testing::clip(path), std::chrono::system_clock::now());
    }

    // Runs one statement on the connection and gives the first column of the first row as text.
    std::optional<std::string> sql(const std::string& text) {
        return testing::withConnection(*db, [&](sqlite3* c) -> std::optional<std::string> {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(c, text.c_str(), -1, &s, nullptr) != SQLITE_OK) {
                ADD_FAILURE() << sqlite3_errmsg(c);
                return std::nullopt;
            }
            std::optional<std::string> out;
            if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
                out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            sqlite3_finalize(s);
            return out;
        });
    }

    // The clip's metadata_updated_at; 0 until something stamps it.
    double stamp(const core::AssetID& id = kClip) {
        return std::stod(
            sql("SELECT metadata_updated_at FROM assets WHERE id = '" + id.rawValue() + "'").value());
    }
    std::vector<Segment> allRows(const core::AssetID& id = kClip) {
        Database::Access access(*db);
        return DatabaseSegments::fetchSegments(access, id);
    }
    void write(const Segment& s, const core::AssetID& id = kClip) {
        Database::Access access(*db);
        DatabaseSegments::writeSegment(access, id, s);
    }
    void apply(const std::vector<Segment>& list, bool authoritative) {
        Database::Access access(*db);
        DatabaseSegments::applySegments(access, kClip, list, authoritative);
    }
    DatabaseSegments segments() { return DatabaseSegments(*db); }

    std::unique_ptr<Database> db;
};

TEST_F(SegmentsFixture, AddAndUpdateNormaliseTheSpanAndRefuseZeroLength) {
    struct Case {
        std::int64_t in, out;
        bool written;
        std::int64_t storedIn, storedOut;
    };
    const std::vector<Case> cases{
        {5000, 2000, true, 2000, 5000}, {1000, 4000, true, 1000, 4000}, {3000, 3000, false, 0, 0}};
    for (bool viaUpdate : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (viaUpdate ? "update " : "add ") << c.in << "-" << c.out);
            reset();
            const Segment s = seg("s1", c.in, c.out);
            EXPECT_EQ(viaUpdate ? segments().updateSegment(s, kClip) : segments().addSegment(s, kClip),
                      c.written);
            const auto rows = allRows();
            ASSERT_EQ(rows.size(), c.written ? 1u : 0u);
            EXPECT_EQ(stamp(), c.written ? kNow : 0.0);
            if (!c.written) continue;
            EXPECT_EQ(rows[0].tInMs, c.storedIn);
            EXPECT_EQ(rows[0].tOutMs, c.storedOut);
        }
    }
}

TEST_F(SegmentsFixture, UpdateFollowsTheSegmentClock) {
    struct Case {
        std::string name;
        double updated;
        bool written;
    };
    const std::vector<Case> cases{
        {"equal clock", 100.0, true}, {"older by a millisecond", 99.999, false}, {"newer", 101.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        Segment stored = seg("s1", 0, 1000, 100.0);
        stored.name = "stored";
        write(stored);
        Segment incoming = seg("s1", 0, 2000, c.updated);
        incoming.name = "incoming";
        EXPECT_EQ(segments().updateSegment(incoming, kClip), c.written);
        EXPECT_EQ(allRows().at(0).name, c.written ? "incoming" : "stored");
        EXPECT_EQ(stamp(), c.written ? kNow : 0.0);
    }
    reset();
    EXPECT_TRUE(segments().updateSegment(seg("new", 0, 10), kClip)) << "a missing row is inserted";
    EXPECT_EQ(idsOf(segments().segments(kClip)), std::vector<std::string>{"new"});
}

TEST_F(SegmentsFixture, DeleteTombstonesTheMatchingRowOnly) {
    Segment s = seg("abc-1", 1000, 2000, 100.0);
    s.name = "kept";
    write(s);
    write(seg("abc-2", 3000, 4000));

    segments().deleteSegment("NO-SUCH", kClip);
    EXPECT_EQ(segments().segments(kClip).size(), 2u);
    EXPECT_EQ(stamp(), 0.0) << "nothing matched, nothing stamped";

    const auto before = std::chrono::system_clock::now();
    segments().deleteSegment("ABC-1", kClip);
    EXPECT_EQ(idsOf(segments().segments(kClip)), std::vector<std::string>{"abc-2"});
    const auto rows = allRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].deleted);
    EXPECT_EQ(rows[0].name, "kept");
    EXPECT_EQ(rows[0].tInMs, 1000);
    EXPECT_GE(core::unixSeconds(rows[0].updatedAt),
              std::chrono::duration<double>(before.time_since_epoch()).count() - 1)
        << "tombstone clock is the wall clock, not the stored one";
    EXPECT_EQ(stamp(), kNow);
}

// The reads that decide a write never end quietly: their failure stops the write.
TEST_F(SegmentsFixture, AFailedDecidingReadStopsTheWrite) {
    struct Case {
        std::string name;
        std::function<void(Database&)> call;
    };
    const std::vector<Case> cases{
        {"delete", [](Database& d) { DatabaseSegments(d).deleteSegment("s1", kClip); }},
        {"update", [](Database& d) { DatabaseSegments(d).updateSegment(seg("s1", 0, 5000, 500.0), kClip); }},
        {"merge apply",
         [](Database& d) {
             Database::Access access(d);
             DatabaseSegments::applySegments(access, kClip, {seg("s1", 0, 9, 900.0)}, false);
         }},
        {"authoritative apply",
         [](Database& d) {
             Database::Access access(d);
             DatabaseSegments::applySegments(access, kClip, {}, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        write(seg("s1", 0, 1000, 100.0));
        db->queueForcedStepErrorForTesting(SQLITE_IOERR);
        try {
            c.call(*db);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), Kind::stepFailed);
            EXPECT_EQ(error.code(), SQLITE_IOERR);
        }
        const auto rows = allRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], seg("s1", 0, 1000, 100.0));
        EXPECT_EQ(stamp(), 0.0);
    }
}

// An older schema (no confidence column) cannot prepare the reads: panels get empty answers, while a
// delete refuses rather than taking the failure for "no such segment".
TEST_F(SegmentsFixture, UnpreparableReadsGiveEmptyDisplaysButStopDeletes) {
    write(seg("s1", 0, 1000));
    Segment authored = seg("s2", 0, 1000);
    authored.author = "ann";
    write(authored);
    db->exec("ALTER TABLE segments DROP COLUMN boundary_confidence");
    EXPECT_TRUE(segments().segments(kClip).empty());
    EXPECT_EQ(segments().segmentAuthors(), std::vector<std::string>{"ann"}) << "selects no confidence";
    try {
        segments().deleteSegment("s1", kClip);
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), Kind::prepareFailed);
    }
    EXPECT_EQ(sql("SELECT deleted FROM segments WHERE id = 's1'"), "0");
    EXPECT_THROW(segments().segments(std::vector<core::AssetID>{kClip}), DatabaseError);
}

TEST_F(SegmentsFixture, FieldsAreStoredAsCompactSortedJSONAndBadTextReadsAsNone) {
    Segment s = seg("f1", 0, 1000);
    s.fields = Segment::Fields{{"b", {"x"}}, {"a", {"y", "z"}}};
    write(s);
    EXPECT_EQ(sql("SELECT fields FROM segments WHERE id = 'f1'"), R"({"a":["y","z"],"b":["x"]})");
    EXPECT_EQ(allRows().at(0).fields, s.fields);

    Segment empty = seg("f2", 0, 1000);
    empty.fields = Segment::Fields{};
    write(empty);
    EXPECT_FALSE(sql("SELECT fields FROM segments WHERE id = 'f2'"));

    for (const std::string bad : {"not json", R"({"a":"x"})", R"({"a":[1]})", "[]", R"(["a"])"}) {
        SCOPED_TRACE(bad);
        testing::withConnection(*db, [&](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c, "UPDATE segments SET fields = ? WHERE id = 'f1'", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, bad.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
        });
        const auto live = segments().segments(kClip);
        ASSERT_EQ(live.size(), 2u) << "the segment is still listed";
        EXPECT_FALSE(live[0].fields.has_value());
    }
}

TEST_F(SegmentsFixture, RowsRoundTripEveryColumnAndDecodeSourceAndColour) {
    Segment full = seg("ID-UPPER", 10, 20, 123.25);
    full.color = "red";
    full.name = "n";
    full.comment = "c";
    full.author = "a";
    full.source = LogSource::ai;
    full.fields = Segment::Fields{{"k", {"v"}}};
    full.confidence = 0.75;
    full.boundaryConfidence = 0.5;
    write(full);
    Segment expected = full;
    expected.id = "id-upper";
    EXPECT_EQ(allRows(), std::vector<Segment>{expected});
    EXPECT_EQ(sql("SELECT id FROM segments"), "ID-UPPER") << "written as given";

    sql("UPDATE segments SET source = 'AI'");
    EXPECT_EQ(allRows().at(0).source, LogSource::user) << "only exactly \"ai\" is AI";
}

TEST_F(SegmentsFixture, BatchCountsAuthorsAndExportReadOnlyLiveRows) {
    std::vector<core::MediaAsset> clips;
    std::vector<core::AssetID> ids;
    for (int i = 0; i < 401; ++i) {
        const std::string path = "/V/c" + std::to_string(1000 + i) + ".mov";
        clips.push_back(testing::clip(path));
        ids.emplace_back(path);
    }
    DatabaseAssets(*db).upsertBatch(clips, std::chrono::system_clock::now());
    Segment first = seg("s-b", 500, 900);
    first.author = "zed";
    first.fields = Segment::Fields{{"k", {"v"}}};
    first.confidence = 0.9;
    write(first, ids.front());
    Segment early = seg("s-a", 100, 200);
    early.author = "Ann";
    write(early, ids.front());
    Segment last = seg("s-c", 0, 10);
    last.author = "ann";
    write(last, ids.back());
    Segment gone = seg("s-d", 0, 10);
    gone.deleted = true;
    gone.author = "ghost";
    write(gone, ids[200]);
    Segment blank = seg("s-e", 0, 10);
    blank.author = "";
    write(blank, ids[200]);
    db->exec("UPDATE assets SET duration_ms = 60000, fps = 25.0 WHERE id = '" + ids.front().rawValue() + "'");

    const auto batch = segments().segments(ids);
    EXPECT_EQ(batch.size(), 3u);
    EXPECT_EQ(idsOf(batch.at(ids.front())), (std::vector<std::string>{"s-a", "s-b"}));
    EXPECT_EQ(idsOf(batch.at(ids.back())), std::vector<std::string>{"s-c"}) << "found in the second chunk";
    EXPECT_EQ(idsOf(batch.at(ids[200])), std::vector<std::string>{"s-e"});
    EXPECT_EQ(batch.at(ids.front())[1].fields, first.fields);
    EXPECT_TRUE(segments().segments(std::vector<core::AssetID>{}).empty());

    const auto counts = segments().segmentCountsByAsset();
    EXPECT_EQ(counts, (std::unordered_map<core::AssetID, std::int64_t>{
                          {ids.front(), 2}, {ids.back(), 1}, {ids[200], 1}}));
    EXPECT_EQ(segments().segmentAuthors(), (std::vector<std::string>{"Ann", "ann", "zed"}));

    const auto exported = segments().liveSegmentsWithClipInfo();
    ASSERT_EQ(exported.count(ids.front()), 1u);
    const auto& info = exported.at(ids.front());
    EXPECT_EQ(info.durationMs, 60000);
    EXPECT_EQ(info.fps, 25.0);
    EXPECT_EQ(idsOf(info.segments), (std::vector<std::string>{"s-a", "s-b"}));
    EXPECT_FALSE(info.segments[1].fields.has_value());
    EXPECT_FALSE(info.segments[1].confidence.has_value());
    EXPECT_FALSE(exported.at(ids.back()).durationMs.has_value());
    EXPECT_EQ(exported.count(ids[200]), 1u);
    EXPECT_EQ(exported.at(ids[200]).segments.size(), 1u);
}

TEST_F(SegmentsFixture, SidecarApplyReplacesOrMerges) {
    Segment ai = seg("ai-1", 0, 100);
    ai.source = LogSource::ai;
    Segment tomb = seg("t-1", 100, 200, 10.0);
    tomb.deleted = true;
    Segment live = seg("l-1", 200, 300, 10.0);
    live.name = "index";

    write(ai);
    write(tomb);
    write(live);
    apply({}, true);
    EXPECT_TRUE(allRows().empty()) << "authoritative empty list clears AI rows and tombstones too";

    write(tomb);
    write(live);
    Segment sidecarTomb = seg("t-1", 100, 200, 999.0);
    sidecarTomb.name = "sidecar";
    Segment sidecarLive = seg("l-1", 200, 300, 999.0);
    sidecarLive.name = "sidecar";
    Segment inverted = seg("new", 900, 800, 999.0);
    apply({sidecarTomb, sidecarLive, inverted}, false);
    const auto merged = allRows();
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], tomb) << "an existing tombstone is never revived by a merge";
    EXPECT_EQ(merged[1], live) << "an existing row is never changed by a merge";
    EXPECT_EQ(merged[2].tInMs, 900) << "merge writes without normalising";
    EXPECT_EQ(stamp(), 0.0);

    apply({sidecarLive}, true);
    EXPECT_EQ(allRows(), std::vector<Segment>{sidecarLive});
    EXPECT_EQ(stamp(), 0.0) << "apply never stamps the clip";
}

TEST(SegmentsClosed, WritersDoNothingAndReadersAnswerEmpty) {
    auto db = Database::inMemory();
    db->runMigrations();
    db->close();
    DatabaseSegments segments(*db);
    EXPECT_FALSE(segments.addSegment(seg("s", 0, 10), kClip));
    EXPECT_FALSE(segments.updateSegment(seg("s", 0, 10), kClip));
    EXPECT_NO_THROW(segments.deleteSegment("s", kClip));
    EXPECT_TRUE(segments.segments(kClip).empty());
    EXPECT_TRUE(segments.segments(std::vector<core::AssetID>{kClip}).empty());
    EXPECT_TRUE(segments.segmentCountsByAsset().empty());
    EXPECT_TRUE(segments.liveSegmentsWithClipInfo().empty());
    EXPECT_TRUE(segments.segmentAuthors().empty());
}

} // namespace
} // namespace quillon::index
