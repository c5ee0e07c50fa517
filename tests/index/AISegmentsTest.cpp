#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/timeline/DatabaseAISegments.h"
#include "index/tables/timeline/DatabaseSegmentDecisions.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

using core::ProposedSegment;
using core::SegmentReviewDecision;
using core::SegmentReviewVerdict;
using sidecar::LogSource;
using sidecar::Segment;
using Report = DatabaseAISegments::ProposedSegmentWriteReport;

constexpr std::int64_t kDatabaseNow = 1'800'000'000;
const core::UnixTime kWriteTime = core::unixTime(1'750'000'000);
const core::UnixTime kOldTime = core::unixTime(1'700'000'000);

Report report(int inserted, int updated, int drift, int rejected, int human, int unchanged, int stale) {
    Report r;
    r.inserted = inserted;
    r.updated = updated;
    r.updatedByDrift = drift;
    r.refusedRejected = rejected;
    r.refusedHuman = human;
    r.unchanged = unchanged;
    r.refusedStale = stale;
    return r;
}

ProposedSegment proposal(std::int64_t in, std::int64_t out, std::optional<std::string> why = "kept",
                         std::optional<double> confidence = 0.8) {
    ProposedSegment p;
    p.tInMs = in;
    p.tOutMs = out;
    p.confidence = confidence;
    p.boundaryConfidence = 0.6;
    p.why = std::move(why);
    p.attributes = {{"action", {"goal"}}};
    return p;
}

Segment row(const std::string& id, std::int64_t in, std::int64_t out, LogSource source = LogSource::ai,
            bool deleted = false, core::UnixTime updatedAt = kOldTime) {
    return Segment(id, in, out, "blue", "named", "old reason", "someone", source, std::nullopt, 0.1, 0.2,
                   deleted, kOldTime, updatedAt);
}

class AISegmentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(
            Database::inMemoryURL(),
            Database::Options{.walCheckpointOnOpen = false, .inMemory = true, .now = [] {
                                  return std::chrono::system_clock::time_point(
                                      std::chrono::seconds(1'800'000'000));
                              }});
        db->runMigrations();
        DatabaseAssets(*db).upsert(testing::clip(asset.rawValue()), std::chrono::system_clock::now());
    }

    void seed(const std::vector<Segment>& rows) {
        Database::Access access(*db);
        for (const auto& r : rows)
            DatabaseSegments::writeSegment(access, asset, r);
    }
    std::vector<Segment> allRows() {
        Database::Access access(*db);
        return DatabaseSegments::fetchSegments(access, asset);
    }
    // The clip's metadata clock; 0 until something stamps it.
    std::int64_t stamp() {
        return DatabaseMetadata(*db).metadataInt("metadata_updated_at", asset).value_or(-1);
    }
    Report apply(const std::vector<ProposedSegment>& proposals) {
        return DatabaseAISegments(*db).applyProposedSegments(proposals, asset, "model-x", "green",
                                                             kWriteTime);
    }
    std::string stable(std::int64_t in, std::int64_t out) {
        return ProposedSegment::stableID(asset, in, out);
    }
    SegmentReviewDecision decision(const std::string& id, SegmentReviewVerdict verdict, std::int64_t in,
                                   std::int64_t out, std::optional<std::string> model = "m1") {
        return SegmentReviewDecision(asset, id, verdict, 0, 10000, in, out, 0.7, std::nullopt,
                                     std::move(model), "cloud",
                                     std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
    }

    core::AssetID asset{"/vol/a/clip.mov"};
    std::unique_ptr<Database> db;
};

TEST(ProposedSegmentWriteReportTest, SummaryListsOptionalPartsOnlyWhenCounted) {
    const std::vector<std::pair<Report, std::string>> cases{
        {report(0, 0, 0, 0, 0, 0, 0), "0 new, 0 updated, 0 unchanged"},
        {report(0, 0, 0, 0, 0, 3, 0), "0 new, 0 updated, 3 unchanged"},
        {report(2, 0, 1, 1, 0, 3, 0),
         "2 new, 0 updated, 1 drift-folded onto an existing live row, 3 unchanged, 1 refused (previously "
         "rejected)"},
        {report(1, 2, 0, 0, 4, 0, 5),
         "1 new, 2 updated, 0 unchanged, 4 refused (human-authored row), 5 refused (stored row is newer)"},
    };
    for (const auto& [r, line] : cases)
        EXPECT_EQ(r.summary(), line);

    struct Flags {
        Report r;
        bool wrote;
        bool refused;
    };
    for (const auto& c : std::vector<Flags>{{report(0, 0, 0, 0, 0, 7, 0), false, false},
                                            {report(0, 0, 1, 0, 0, 0, 0), true, false},
                                            {report(0, 1, 0, 0, 0, 0, 0), true, false},
                                            {report(0, 0, 0, 0, 0, 0, 1), false, true},
                                            {report(0, 0, 0, 0, 1, 0, 0), false, true},
                                            {report(1, 0, 0, 1, 0, 0, 0), true, true}}) {
        EXPECT_EQ(c.r.wroteAnything(), c.wrote) << c.r.summary();
        EXPECT_EQ(c.r.refusedAnything(), c.refused) << c.r.summary();
    }
}

// One clip state, one batch of proposals: the report and the live rows it leaves (id, in, out, source).
TEST_F(AISegmentsTest, PolicyDecidesEachProposalByOwnershipRejectionAndDrift) {
    struct Live {
        std::string id;
        std::int64_t in, out;
        LogSource source;
        bool operator==(const Live&) const = default;
    };
    struct Case {
        std::string name;
        std::vector<Segment> rows;
        std::vector<SegmentReviewDecision> decisions;
        std::vector<ProposedSegment> proposals;
        Report expected;
        std::vector<Live> live; // by t_in_ms, then id
    };
    const std::string s0_10k = stable(0, 10000);
    const std::vector<Case> cases{
        {"new span inserted",
         {},
         {},
         {proposal(0, 1000)},
         report(1, 0, 0, 0, 0, 0, 0),
         {{stable(0, 1000), 0, 1000, LogSource::ai}}},
        {"tombstoned AI row under the same id",
         {row(s0_10k, 0, 10000, LogSource::ai, true)},
         {},
         {proposal(0, 10000)},
         report(0, 0, 0, 1, 0, 0, 0),
         {}},
        {"overlapping rejected span (9000/9050)",
         {row("r1", 1000, 10050, LogSource::ai, true)},
         {},
         {proposal(1000, 10000)},
         report(0, 0, 0, 1, 0, 0, 0),
         {}},
        {"abutting rejected span",
         {row("r1", 1000, 2000, LogSource::ai, true)},
         {},
         {proposal(0, 1000)},
         report(1, 0, 0, 0, 0, 0, 0),
         {{stable(0, 1000), 0, 1000, LogSource::ai}}},
        {"drift at exactly 0.9 folds",
         {row("x1", 0, 10000)},
         {},
         {proposal(0, 9000)},
         report(0, 0, 1, 0, 0, 0, 0),
         {{"x1", 0, 9000, LogSource::ai}}},
        {"drift below 0.9 inserts beside",
         {row("x1", 0, 10000)},
         {},
         {proposal(0, 8999)},
         report(1, 0, 0, 0, 0, 0, 0),
         {{stable(0, 8999), 0, 8999, LogSource::ai}, {"x1", 0, 10000, LogSource::ai}}},
        {"person's row matched by drift",
         {row("u1", 0, 10000, LogSource::user)},
         {},
         {proposal(0, 9500)},
         report(0, 0, 0, 0, 1, 0, 0),
         {{"u1", 0, 10000, LogSource::user}}},
        {"person's row under the stable id",
         {row(s0_10k, 0, 10000, LogSource::user)},
         {},
         {proposal(0, 10000)},
         report(0, 0, 0, 0, 1, 0, 0),
         {{s0_10k, 0, 10000, LogSource::user}}},
        {"equal overlaps pick the smaller id, not the first read",
         {row("bbb", 500, 10500), row("aaa", 1000, 11000)},
         {},
         {proposal(750, 10750)},
         report(0, 0, 1, 0, 0, 0, 0),
         {{"bbb", 500, 10500, LogSource::ai}, {"aaa", 750, 10750, LogSource::ai}}},
        {"stored row newer than the write",
         {row(s0_10k, 0, 10000, LogSource::ai, false, core::unixTime(1'760'000'000))},
         {},
         {proposal(0, 10000)},
         report(0, 0, 0, 0, 0, 0, 1),
         {{s0_10k, 0, 10000, LogSource::ai}}},
        {"a later proposal drifts onto a row this call inserted",
         {},
         {},
         {proposal(0, 10000), proposal(0, 9500)},
         report(1, 0, 1, 0, 0, 0, 0),
         {{s0_10k, 0, 9500, LogSource::ai}}},
        // A reviewed proposal keeps source "ai"; a re-run must not undo the reviewer's span.
        {"accepted row is not rewritten under its stable id",
         {row(s0_10k, 2000, 8000)},
         {decision(s0_10k, SegmentReviewVerdict::accepted, 2000, 8000)},
         {proposal(0, 10000)},
         report(0, 0, 0, 0, 1, 0, 0),
         {{s0_10k, 2000, 8000, LogSource::ai}}},
        {"adjusted row is not drift-folded",
         {row("x1", 0, 10000)},
         {decision("X1", SegmentReviewVerdict::boundaryAdjusted, 0, 10000)},
         {proposal(0, 9500)},
         report(0, 0, 0, 0, 1, 0, 0),
         {{"x1", 0, 10000, LogSource::ai}}},
        {"a decision on another row does not block",
         {row("x1", 0, 10000)},
         {decision("x2", SegmentReviewVerdict::accepted, 0, 10000)},
         {proposal(0, 9500)},
         report(0, 0, 1, 0, 0, 0, 0),
         {{"x1", 0, 9500, LogSource::ai}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        seed(c.rows);
        for (const auto& d : c.decisions)
            ASSERT_TRUE(DatabaseSegmentDecisions(*db).recordSegmentReviewDecision(d));
        const Report got = apply(c.proposals);
        EXPECT_EQ(got, c.expected) << got.summary();
        std::vector<Live> live;
        for (const auto& r : allRows())
            if (!r.deleted) live.push_back({r.id, r.tInMs, r.tOutMs, r.source});
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(stamp(), c.expected.wroteAnything() ? kDatabaseNow : 0);
    }
}

TEST_F(AISegmentsTest, ReRunOfTheSameProposalsChangesNothing) {
    const std::vector<ProposedSegment> proposals{proposal(0, 1000), proposal(5000, 9000, std::nullopt),
                                                 proposal(20000, 25000)};
    EXPECT_EQ(apply(proposals), report(3, 0, 0, 0, 0, 0, 0));
    const auto before = allRows();
    db->exec("UPDATE assets SET metadata_updated_at = 0");

    const Report second = apply(proposals);
    EXPECT_EQ(second, report(0, 0, 0, 0, 0, 3, 0));
    EXPECT_EQ(second.summary(), "0 new, 0 updated, 3 unchanged");
    EXPECT_EQ(allRows(), before);
    EXPECT_EQ(stamp(), 0);
}

TEST_F(AISegmentsTest, WrittenRowsCarryTheProposalAndKeepTheirIdentity) {
    seed({row("x1", 0, 10000)});
    ProposedSegment bare = proposal(0, 9500, std::nullopt, std::nullopt);
    bare.attributes.clear();
    EXPECT_EQ(DatabaseAISegments(*db).applyProposedSegments({bare, proposal(50000, 60000)}, asset,
                                                            std::nullopt, "red", kWriteTime),
              report(1, 0, 1, 0, 0, 0, 0));

    const auto rows = allRows();
    ASSERT_EQ(rows.size(), 2U);
    // Drift fold: id, name and creation stay; the rest is the proposal's, absent values cleared.
    const Segment folded("x1", 0, 9500, "red", "named", std::nullopt, std::nullopt, LogSource::ai,
                         std::nullopt, std::nullopt, 0.6, false, kOldTime, kWriteTime);
    EXPECT_EQ(rows[0], folded);
    const Segment inserted(stable(50000, 60000), 50000, 60000, "red", std::nullopt, "kept", std::nullopt,
                           LogSource::ai, Segment::Fields{{"action", {"goal"}}}, 0.8, 0.6, false, kWriteTime,
                           kWriteTime);
    EXPECT_EQ(rows[1], inserted);
}

TEST_F(AISegmentsTest, NothingHappensWhenClosedOrEmpty) {
    seed({row("x1", 0, 10000)});
    EXPECT_EQ(apply({}), Report());
    db->close();
    EXPECT_EQ(apply({proposal(0, 1000)}), Report());
    EXPECT_TRUE(DatabaseAISegments(*db).aiProposedSegments(asset).empty());
    EXPECT_EQ(DatabaseAISegments(*db).clearAISegments(asset), 0);
}

// Any failed read or write throws and leaves the clip's rows and stamp as they were.
TEST_F(AISegmentsTest, FailureAnywhereRollsTheWholeCallBack) {
    struct Case {
        std::string name;
        std::vector<std::int32_t> forced; // one code per step, in the call's order
    };
    // Steps: the clip's rows (one row, then done), the decisions (done), then per proposal the
    // writes; a drift fold first reads the stored clock.
    const std::vector<Case> cases{
        {"working map read", {0, SQLITE_IOERR}},
        {"decision read", {0, 0, SQLITE_IOERR}},
        {"second insert", {0, 0, 0, 0, SQLITE_FULL}},
        {"stored clock read of the fold", {0, 0, 0, 0, 0, SQLITE_IOERR}},
        {"upsert of the fold", {0, 0, 0, 0, 0, 0, SQLITE_FULL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        seed({row("x1", 0, 10000)});
        const auto before = allRows();
        db->setDebugForcedStepErrorsForTesting(c.forced);
        EXPECT_THROW(apply({proposal(20000, 21000), proposal(30000, 31000), proposal(0, 9500)}),
                     DatabaseError);
        db->setDebugForcedStepErrorsForTesting({});
        EXPECT_EQ(allRows(), before);
        EXPECT_EQ(stamp(), 0);
        // The index is usable afterwards: no transaction left open.
        EXPECT_EQ(apply({proposal(20000, 21000)}), report(1, 0, 0, 0, 0, 0, 0));
    }
}

TEST_F(AISegmentsTest, LiveAIRowsAndResetLeavePersonsRowsAndDecisions) {
    seed({row("a1", 0, 1000), row("a2", 2000, 3000), row("a3", 4000, 5000, LogSource::ai, true),
          row("u1", 500, 1500, LogSource::user), row("u2", 6000, 7000, LogSource::user, true)});
    ASSERT_TRUE(DatabaseSegmentDecisions(*db).recordSegmentReviewDecision(
        decision("a3", SegmentReviewVerdict::rejected, 4000, 5000)));

    std::vector<std::string> ids;
    for (const auto& s : DatabaseAISegments(*db).aiProposedSegments(asset))
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a2"}));

    EXPECT_EQ(DatabaseAISegments(*db).clearAISegments(asset), 3);
    EXPECT_EQ(stamp(), kDatabaseNow);
    ids.clear();
    for (const auto& s : allRows())
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(DatabaseSegmentDecisions(*db).segmentReviewDecisions(asset).size(), 1U);

    db->exec("UPDATE assets SET metadata_updated_at = 0");
    EXPECT_EQ(DatabaseAISegments(*db).clearAISegments(asset), 0);
    EXPECT_EQ(stamp(), 0);
}

TEST_F(AISegmentsTest, ResetThatFailsRemovesNothingAndReportsZero) {
    seed({row("a1", 0, 1000)});
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_EQ(DatabaseAISegments(*db).clearAISegments(asset), 0);
    EXPECT_EQ(allRows().size(), 1U);
}

} // namespace
} // namespace quillon::index
