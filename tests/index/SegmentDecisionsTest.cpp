#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/timeline/DatabaseSegmentDecisions.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace quillon::index {
namespace {

using core::SegmentReviewDecision;
using core::SegmentReviewItem;
using core::SegmentReviewVerdict;
using core::SegmentUsefulness;
using sidecar::LogSource;
using sidecar::Segment;
using Span = core::SegmentRejectionLedger::RejectedSpan;
using V = SegmentReviewVerdict;

const auto kDecided = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'123));

class SegmentDecisionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
        DatabaseAssets(*db).upsert(testing::clip(asset.rawValue()), std::chrono::system_clock::now());
    }
    SegmentReviewDecision decision(const std::string& id, V verdict, std::int64_t in, std::int64_t out,
                                   std::optional<std::string> model = "m1",
                                   std::optional<std::string> provider = "cloud") {
        return SegmentReviewDecision(asset, id, verdict, 100, 900, in, out, 0.7, std::nullopt,
                                     std::move(model), std::move(provider), kDecided);
    }
    void seed(const std::vector<Segment>& rows) {
        Database::Access access(*db);
        for (const auto& r : rows)
            DatabaseSegments::writeSegment(access, asset, r);
    }
    static Segment aiRow(const std::string& id, std::int64_t in, std::int64_t out, bool deleted = false,
                         LogSource source = LogSource::ai) {
        return Segment(id, in, out, "green", "name-" + id, "why-" + id, "author-" + id, source, std::nullopt,
                       0.9, 0.4, deleted, core::unixTime(1), core::unixTime(2));
    }

    core::AssetID asset{"/vol/a/clip.mov"};
    DatabaseSegmentDecisions decisions() { return DatabaseSegmentDecisions(*db); }
    std::shared_ptr<Database> db;
};

// The first decision for a key stands; the result says whether the record now says what was asked.
TEST_F(SegmentDecisionsTest, FirstDecisionStands) {
    struct Case {
        std::string name;
        SegmentReviewDecision first;
        SegmentReviewDecision second;
        bool secondResult;
    };
    const std::vector<Case> cases{
        {"same decision twice", decision("s1", V::accepted, 100, 900), decision("s1", V::accepted, 100, 900),
         true},
        {"repeat with other model and time", decision("s1", V::rejected, 100, 900),
         decision("s1", V::rejected, 100, 900, "other", std::nullopt), true},
        {"reject after accept", decision("s1", V::accepted, 100, 900), decision("s1", V::rejected, 100, 900),
         false},
        {"accept with another span", decision("s1", V::boundaryAdjusted, 150, 900),
         decision("s1", V::boundaryAdjusted, 150, 950), false},
        {"upper-case id is the same key", decision("ab-CD", V::accepted, 100, 900),
         decision("AB-cd", V::rejected, 100, 900), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_TRUE(decisions().recordSegmentReviewDecision(c.first));
        EXPECT_EQ(decisions().recordSegmentReviewDecision(c.second), c.secondResult);
        const auto stored = decisions().segmentReviewDecisions(asset);
        ASSERT_EQ(stored.size(), 1U);
        EXPECT_EQ(stored.begin()->second, c.first);
    }
}

TEST_F(SegmentDecisionsTest, StoredFormIsLowerCaseIdAndNullForEmptyNames) {
    SegmentReviewDecision d = decision("x", V::accepted, 100, 900, "", "");
    d.segmentID = "ABC-Def"; // as a caller might fill it
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(d));
    EXPECT_EQ(db->queryString("SELECT segment_id FROM ai_segment_decisions"), "abc-def");
    EXPECT_EQ(
        db->queryInt("SELECT COUNT(*) FROM ai_segment_decisions WHERE model IS NULL AND provider IS NULL"),
        1);
    const auto stored = decisions().segmentReviewDecisions(asset);
    ASSERT_EQ(stored.count("abc-def"), 1U);
    EXPECT_EQ(stored.at("abc-def").model, std::nullopt);
    EXPECT_EQ(stored.at("abc-def").provider, std::nullopt);
    EXPECT_EQ(stored.at("abc-def").decidedAt, kDecided);
}

TEST_F(SegmentDecisionsTest, UnknownVerdictRowsAreSkippedEverywhere) {
    db->exec(
        "INSERT INTO ai_segment_decisions VALUES ('/vol/a/clip.mov', 'odd', 'approved', 0, 10, 0, 10, NULL, "
        "NULL, NULL, NULL, 5)");
    seed({aiRow("odd", 0, 10)});
    EXPECT_TRUE(decisions().segmentReviewDecisions(asset).empty());
    // The key is taken, so a new decision is not stored, and the unreadable record cannot confirm it.
    EXPECT_FALSE(decisions().recordSegmentReviewDecision(decision("odd", V::rejected, 0, 10)));
    EXPECT_TRUE(decisions().rejectedAISpans(asset).empty());
    const auto items = decisions().aiSegmentProposals(asset);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].decision, std::nullopt);
}

TEST_F(SegmentDecisionsTest, RejectedSpansAreOrderedAndNeverInverted) {
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("a", V::rejected, 5000, 3000)));
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("b", V::rejected, 1000, 2000)));
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("c", V::accepted, 0, 500)));
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(
        SegmentReviewDecision(core::AssetID("/vol/other.mov"), "d", V::rejected, 0, 1, 0, 1, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, kDecided)));
    EXPECT_EQ(decisions().rejectedAISpans(asset), (std::vector<Span>{Span(1000, 2000), Span(3000, 5000)}));
}

TEST_F(SegmentDecisionsTest, ReviewItemsJoinAIRowsWithTheirDecisions) {
    seed({aiRow("t-none", 0, 100, true), aiRow("t-rej", 200, 300, true), aiRow("live", 400, 500),
          aiRow("adj", 600, 700), aiRow("user", 800, 900, false, LogSource::user)});
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("T-REJ", V::rejected, 200, 300)));
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(
        decision("adj", V::boundaryAdjusted, 600, 700, std::nullopt)));

    const SegmentUsefulness stated{0.9, 0.4};
    const std::vector<SegmentReviewItem> expected{
        {asset, "t-rej", true, 100, 900, 200, 300, stated, "name-t-rej", "why-t-rej", "m1", "cloud",
         V::rejected},
        {asset, "live", true, 400, 500, 400, 500, stated, "name-live", "why-live", "author-live",
         std::nullopt, std::nullopt},
        {asset, "adj", true, 100, 900, 600, 700, stated, "name-adj", "why-adj", "author-adj", "cloud",
         V::boundaryAdjusted},
    };
    EXPECT_EQ(decisions().aiSegmentProposals(asset), expected);
}

TEST(SegmentDecisionsLegacyTest, ReviewItemsWithoutConfidenceColumns) {
    auto db = Database::inMemory();
    DatabaseSegmentDecisions decisions(*db);
    db->exec("CREATE TABLE segments (id TEXT NOT NULL, asset_id TEXT NOT NULL, t_in_ms INTEGER NOT NULL, "
             "t_out_ms INTEGER NOT NULL, color TEXT, name TEXT, comment TEXT, author TEXT, source TEXT, "
             "fields TEXT, deleted INTEGER NOT NULL DEFAULT 0, created_at REAL, updated_at REAL, "
             "PRIMARY KEY (asset_id, id))");
    db->exec("INSERT INTO segments (id, asset_id, t_in_ms, t_out_ms, source, author) VALUES "
             "('S1', 'clip', 10, 20, 'ai', 'm'), ('s2', 'clip', 30, 40, 'user', NULL)");
    const std::vector<SegmentReviewItem> expected{{core::AssetID("clip"), "s1", true, 10, 20, 10, 20,
                                                   SegmentUsefulness::unstated(), std::nullopt, std::nullopt,
                                                   "m", std::nullopt, std::nullopt}};
    // No decisions table either: the items come without decisions.
    EXPECT_EQ(decisions.aiSegmentProposals(core::AssetID("clip")), expected);
    EXPECT_TRUE(decisions.segmentReviewDecisions(core::AssetID("clip")).empty());
    EXPECT_TRUE(decisions.rejectedAISpans(core::AssetID("clip")).empty());
}

// A read that fails part-way throws rather than answering with what it had; a failed insert throws.
TEST_F(SegmentDecisionsTest, StepFailuresAreThrownNotTakenForTheEnd) {
    seed({aiRow("a", 0, 10)});
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("a", V::rejected, 0, 10)));
    struct Case {
        std::string name;
        std::vector<std::int32_t> forced; // one code per step
        std::function<void()> call;
    };
    const std::vector<Case> cases{
        {"decisions", {0, SQLITE_IOERR}, [&] { decisions().segmentReviewDecisions(asset); }},
        {"rejected spans", {SQLITE_IOERR}, [&] { decisions().rejectedAISpans(asset); }},
        {"review items: decisions", {SQLITE_IOERR}, [&] { decisions().aiSegmentProposals(asset); }},
        {"review items: rows", {0, 0, SQLITE_IOERR}, [&] { decisions().aiSegmentProposals(asset); }},
        {"insert",
         {SQLITE_FULL},
         [&] { decisions().recordSegmentReviewDecision(decision("b", V::accepted, 0, 10)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->setDebugForcedStepErrorsForTesting(c.forced);
        EXPECT_THROW(c.call(), DatabaseError);
        db->setDebugForcedStepErrorsForTesting({});
    }
    EXPECT_EQ(decisions().segmentReviewDecisions(asset).size(), 1U);
}

TEST_F(SegmentDecisionsTest, ClosedIndexAnswersEmpty) {
    seed({aiRow("a", 0, 10)});
    EXPECT_TRUE(decisions().recordSegmentReviewDecision(decision("a", V::rejected, 0, 10)));
    db->close();
    EXPECT_FALSE(decisions().recordSegmentReviewDecision(decision("b", V::accepted, 0, 10)));
    EXPECT_TRUE(decisions().segmentReviewDecisions(asset).empty());
    EXPECT_TRUE(decisions().rejectedAISpans(asset).empty());
    EXPECT_TRUE(decisions().aiSegmentProposals(asset).empty());
}

} // namespace
} // namespace quillon::index
