#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace quillon::index {
namespace {

using core::unixTime;
using Frames = std::vector<core::SampledFrameRecord>;

sidecar::ClipReasoning reasoningWith(const std::string& shot) {
    sidecar::ClipReasoning r;
    r.shot = shot;
    r.actions = {"pass"};
    r.fields = {{"shot", {shot}}};
    return r;
}

class ReasoningFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
    }
    DatabaseReasoning records() { return DatabaseReasoning(*db); }
    void insertRow(const std::string& clip, const std::string& profile, const std::string& status,
                   const std::string& payloadSQL, const std::string& errorSQL, std::int64_t createdAt = 1) {
        db->exec(
            "INSERT INTO ai_reasoning (asset_id, profile_id, status, payload, error, created_at) VALUES ('" +
            clip + "', '" + profile + "', '" + status + "', " + payloadSQL + ", " + errorSQL + ", " +
            std::to_string(createdAt) + ")");
    }
    std::shared_ptr<Database> db;
    const core::AssetID clip{"/v/a.mov"};
};

TEST_F(ReasoningFixture, EachStoreReplacesTheWholeRecord) {
    const Frames frames{{0, "initial"}, {2500, "initial"}, {4100, "more"}};
    records().storeReasoningFailure(clip, "p", "timed out", "m1", "raw1", "trace1", "prov1", frames,
                                    unixTime(10.2));
    auto stored = records().reasoning(clip, "p");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, "failed");
    EXPECT_EQ(stored->error, "timed out");
    EXPECT_EQ(stored->sampledFrames, frames);

    records().storeReasoning(clip, "p", reasoningWith("wide"), "m2", std::nullopt, std::nullopt, "prov2", {},
                             unixTime(20.9));
    stored = records().reasoning(clip, "p");
    ASSERT_TRUE(stored);
    const DatabaseReasoning::StoredReasoning expected{
        "ok",         reasoningWith("wide"), std::nullopt, "m2", unixTime(20),
        std::nullopt, std::nullopt,          "prov2",      {}};
    EXPECT_EQ(*stored, expected);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM ai_reasoning WHERE sampled_frames IS NULL"), 1);
}

TEST_F(ReasoningFixture, TimesBecomeWholeSecondsAndUnholdableTimesWriteNothing) {
    struct Case {
        double at;
        std::int64_t createdAt; // truncated toward zero
        std::int64_t resetAt;   // rounded up
    };
    const std::vector<Case> cases{
        {1.9, 1, 2}, {5.0, 5, 5}, {-1.5, -1, -1}, {1e12 + 0.5, 1000000000000, 1000000000001}};
    for (const auto& c : cases) {
        const core::AssetID id("/v/t" + std::to_string(c.at));
        records().storeReasoning(id, "p", reasoningWith("wide"), {}, {}, {}, {}, {}, unixTime(c.at));
        records().markAIReset(id, unixTime(c.at));
        EXPECT_EQ(records().reasoning(id, "p")->createdAt, unixTime(static_cast<double>(c.createdAt)))
            << c.at;
        EXPECT_EQ(records().aiResetMarkers().at(id.rawValue()), unixTime(static_cast<double>(c.resetAt)))
            << c.at;
    }

    const std::int64_t rows = *db->queryInt("SELECT COUNT(*) FROM ai_reasoning");
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e19}) {
        EXPECT_THROW(
            records().storeReasoning(clip, "p", reasoningWith("x"), {}, {}, {}, {}, {}, unixTime(bad)),
            DatabaseError);
        EXPECT_THROW(records().storeReasoningFailure(clip, "p", "e", {}, {}, {}, {}, {}, unixTime(bad)),
                     DatabaseError);
        EXPECT_THROW(records().markAIReset(clip, unixTime(bad)), DatabaseError);
    }
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM ai_reasoning"), rows);
    EXPECT_FALSE(records().aiResetMarkers().contains(clip.rawValue()));
}

TEST_F(ReasoningFixture, ResetMarkerNeverMovesBack) {
    records().markAIReset(clip, unixTime(100.2));
    records().markAIReset(clip, unixTime(50));
    EXPECT_EQ(records().aiResetMarkers(),
              (std::map<std::string, core::UnixTime>{{clip.rawValue(), unixTime(101)}}));
    records().markAIReset(clip, unixTime(200));
    EXPECT_EQ(records().aiResetMarkers().at(clip.rawValue()), unixTime(200));
}

TEST_F(ReasoningFixture, TraceUpdateAndClearTouchOnlyTheirColumnsAndReportFailures) {
    records().storeReasoning(clip, "p", reasoningWith("wide"), "m", "raw", "trace", {}, {}, unixTime(7));
    records().updateReasoningTrace(clip, "p", std::nullopt, std::nullopt);
    auto stored = records().reasoning(clip, "p");
    EXPECT_EQ(stored->trace, std::nullopt);
    EXPECT_EQ(stored->rawReply, "raw");
    records().updateReasoningTrace(clip, "p", "t2", "raw2");
    stored = records().reasoning(clip, "p");
    EXPECT_EQ(stored->trace, "t2");
    EXPECT_EQ(stored->rawReply, "raw2");
    EXPECT_EQ(stored->createdAt, unixTime(7));
    records().updateReasoningTrace(core::AssetID("/none"), "p", "t", "r");
    EXPECT_FALSE(records().reasoning(core::AssetID("/none"), "p"));

    db->queueForcedStepErrorForTesting(SQLITE_BUSY);
    EXPECT_THROW(records().updateReasoningTrace(clip, "p", "t3", std::nullopt), DatabaseError);
    db->queueForcedStepErrorForTesting(SQLITE_BUSY);
    EXPECT_THROW(records().clearReasoning(clip, "p"), DatabaseError)
        << "a clear that did not happen must say so";
    EXPECT_TRUE(records().reasoning(clip, "p"));
    records().clearReasoning(clip, "p");
    EXPECT_FALSE(records().reasoning(clip, "p"));
}

TEST_F(ReasoningFixture, SidecarEntriesCarryDecodableAnswersAndPermanentFailuresOnly) {
    const std::string payload =
        "'{\"actions\":[\"pass\"],\"fields\":{\"shot\":[\"wide\"]},\"shot\":\"wide\"}'";
    insertRow(clip.rawValue(), "a-ok", "ok", payload, "NULL", 11);
    insertRow(clip.rawValue(), "b-bad-json", "ok", "'not json'", "NULL");
    insertRow(clip.rawValue(), "c-wrong-type", "ok", "'{\"actions\": 5}'", "NULL");
    insertRow(clip.rawValue(), "d-no-payload", "ok", "NULL", "NULL");
    insertRow(clip.rawValue(), "e-permanent", "failed", "NULL", "'No frames could be decoded'", 12);
    insertRow(clip.rawValue(), "f-demoted", "failed", "NULL",
              "'no frames (first failed decode on an external/network source — stored retryable)'");
    insertRow(clip.rawValue(), "g-retryable", "failed", "NULL", "'timed out'");
    insertRow(clip.rawValue(), "h-not-video", "failed", "NULL", "'File is NOT A VIDEO'", 13);
    insertRow(clip.rawValue(), "i-other", "pending", "NULL", "NULL");
    insertRow("/v/other.mov", "a-ok", "ok", payload, "NULL");

    const std::vector<sidecar::ReasoningEntry> expected{
        {"a-ok", std::nullopt, std::nullopt, unixTime(11), "ok", reasoningWith("wide"), std::nullopt},
        {"e-permanent", std::nullopt, std::nullopt, unixTime(12), "failed_permanent", std::nullopt,
         "No frames could be decoded"},
        {"h-not-video", std::nullopt, std::nullopt, unixTime(13), "failed_permanent", std::nullopt,
         "File is NOT A VIDEO"},
    };
    EXPECT_EQ(records().reasoningEntriesForSidecar(clip), expected);

    // Undecodable payloads read as no reasoning but still count as stored answers.
    const auto bad = records().reasoning(clip, "b-bad-json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, "ok");
    EXPECT_FALSE(bad->reasoning);
    EXPECT_FALSE(records().reasoning(clip, "c-wrong-type")->reasoning);
    EXPECT_EQ(records().reasoningStats("b-bad-json", {clip}), (DatabaseReasoning::ReasoningStats{1, 0}));
    EXPECT_EQ(records().assetIDsWithRestorableReasoning("b-bad-json", {clip}), std::set<core::AssetID>{clip});
    EXPECT_TRUE(records().assetIDsWithRestorableReasoning("d-no-payload", {clip}).empty());
}

TEST_F(ReasoningFixture, SidecarFillReplacesOnlyStrictlyOlderRecords) {
    records().storeReasoning(clip, "p", reasoningWith("wide"), "m", "raw", "trace", "prov", {{1, "initial"}},
                             unixTime(100.7));
    using Entry = sidecar::ReasoningEntry;
    const Entry sameSecond("p", "sc", "scp", unixTime(100), "ok", reasoningWith("tight"), std::nullopt);
    const Entry plainFailed("p", "sc", "scp", unixTime(500), "failed", std::nullopt, "x");
    const Entry noPayload("p", "sc", "scp", unixTime(500), "ok", std::nullopt, std::nullopt);
    records().fillReasoningIfEmptyOrOlder({sameSecond, plainFailed, noPayload}, clip);
    EXPECT_EQ(records().reasoning(clip, "p")->rawReply, "raw")
        << "none of these entries may replace the record";

    const Entry newer("p", "sc", "scp", unixTime(101), "ok", reasoningWith("tight"), std::nullopt);
    const Entry permanent("q", std::nullopt, std::nullopt, unixTime(5), "failed_permanent", std::nullopt,
                          std::nullopt);
    records().fillReasoningIfEmptyOrOlder({newer, permanent}, clip);
    const DatabaseReasoning::StoredReasoning replaced{
        "ok",         reasoningWith("tight"), std::nullopt, "sc", unixTime(101),
        std::nullopt, std::nullopt,           "scp",        {}};
    EXPECT_EQ(records().reasoning(clip, "p"), replaced);
    const auto failed = records().reasoning(clip, "q");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, "failed");
    EXPECT_EQ(failed->error, "permanent failure");
}

TEST_F(ReasoningFixture, SidecarEntryWithAnUnholdableTimeIsPassedOver) {
    sidecar::ReasoningEntry huge;
    huge.profileID = "p";
    huge.status = "ok";
    huge.payload = reasoningWith("wide");
    sidecar::ReasoningEntry fine = huge;
    fine.profileID = "q";
    fine.createdAt = unixTime(42);
    for (const double bad :
         {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        huge.createdAt = unixTime(bad);
        records().fillReasoningIfEmptyOrOlder({huge, fine}, clip);
        EXPECT_FALSE(records().reasoning(clip, "p")) << bad;
        EXPECT_EQ(records().reasoning(clip, "q")->createdAt, unixTime(42))
            << "the entries after it still apply";
    }
}

TEST_F(ReasoningFixture, BatchedReadsCoverEveryClipInBoundedStatements) {
    std::vector<core::AssetID> ids;
    db->exec("BEGIN");
    for (int i = 0; i < 1201; ++i) {
        ids.emplace_back("/v/c" + std::to_string(i));
        const bool ok = i % 3 != 0;
        if (ok)
            records().storeReasoning(ids.back(), "p", reasoningWith("wide"), {}, {}, {}, "prov",
                                     {{i, "initial"}}, unixTime(1));
        else
            records().storeReasoningFailure(ids.back(), "p", "timed out", {}, {}, {}, {}, {}, unixTime(1));
    }
    db->exec("COMMIT");
    records().storeReasoning(ids[5], "other", reasoningWith("x"), {}, {}, {}, {}, {}, unixTime(1));

    // Count the statements of each read and the ids each binds.
    std::vector<int> placeholders;
    testing::withConnection(*db, [&](sqlite3* handle) {
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
                const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql.find("FROM ai_reasoning WHERE profile_id") != std::string::npos)
                    static_cast<std::vector<int>*>(context)->push_back(
                        static_cast<int>(std::count(sql.begin(), sql.end(), '?')) - 1);
                return 0;
            },
            &placeholders);
        return 0;
    });
    const auto statements = [&](auto&& read) {
        placeholders.clear();
        read();
        return placeholders;
    };
    const std::vector<int> of500{500, 500, 201}, of400{400, 400, 400, 1};

    DatabaseReasoning::ReasoningStats stats;
    EXPECT_EQ(statements([&] { stats = records().reasoningStats("p", ids); }), of500);
    EXPECT_EQ(stats, (DatabaseReasoning::ReasoningStats{800, 401}));
    std::set<core::AssetID> restorable;
    EXPECT_EQ(statements([&] { restorable = records().assetIDsWithRestorableReasoning("p", ids); }), of500);
    EXPECT_EQ(restorable.size(), 800u);
    EXPECT_FALSE(restorable.contains(ids[0]));
    EXPECT_TRUE(restorable.contains(ids[1199]));
    std::unordered_map<core::AssetID, DatabaseReasoning::ReasoningStatusRow> statuses;
    EXPECT_EQ(statements([&] { statuses = records().reasoningStatusByAsset("p", ids); }), of500);
    EXPECT_EQ(statuses.size(), 1201u);
    EXPECT_EQ(statuses.at(ids[1200]), (DatabaseReasoning::ReasoningStatusRow{"failed", "timed out"}));
    std::unordered_map<core::AssetID, DatabaseReasoning::FramesAndProvider> frames;
    EXPECT_EQ(statements([&] { frames = records().sampledFramesAndProvider("p", ids); }), of400);
    EXPECT_EQ(frames.size(), 800u) << "clips without frames are left out";
    EXPECT_EQ(frames.at(ids[1199]), (DatabaseReasoning::FramesAndProvider{{{1199, "initial"}}, "prov"}));
    EXPECT_TRUE(statements([&] { stats = records().reasoningStats("p", {}); }).empty());
    testing::withConnection(*db, [](sqlite3* handle) { return sqlite3_trace_v2(handle, 0, nullptr, nullptr); });

    // A read cut short by a failed step throws instead of passing for the whole answer.
    db->setDebugForcedStepErrorsForTesting({0, 0, SQLITE_IOERR});
    EXPECT_THROW(records().reasoningStatusByAsset("p", ids), DatabaseError);
}

TEST_F(ReasoningFixture, FreshRecordsCountDistinctProjectClipsAfterTheCutoff) {
    for (const auto& [id, key] : std::vector<std::pair<std::string, std::string>>{
             {"/v/a", "k1"}, {"/v/b", "k2"}, {"/v/c", "k3"}, {"/v/old", "k4"}}) {
        DatabaseAssets(*db).upsert(testing::clip(id), std::chrono::system_clock::now());
        db->exec("UPDATE assets SET content_key = '" + key + "' WHERE id = '" + id + "'");
    }
    db->exec("INSERT INTO project_members (project_id, content_key) VALUES ('proj', 'k1'), ('proj', 'k2'), "
             "('proj', 'k4'), ('else', 'k3')");
    records().storeReasoning(core::AssetID("/v/a"), "p1", reasoningWith("w"), {}, {}, {}, {}, {},
                             unixTime(200));
    records().storeReasoningFailure(core::AssetID("/v/a"), "p2", "e", {}, {}, {}, {}, {}, unixTime(300));
    records().storeReasoning(core::AssetID("/v/b"), "p1", reasoningWith("w"), {}, {}, {}, {}, {},
                             unixTime(101));
    records().storeReasoning(core::AssetID("/v/c"), "p1", reasoningWith("w"), {}, {}, {}, {}, {},
                             unixTime(500));
    records().storeReasoning(core::AssetID("/v/old"), "p1", reasoningWith("w"), {}, {}, {}, {}, {},
                             unixTime(100));
    EXPECT_EQ(records().countFreshReasoningSince("PROJ", unixTime(100.9)), 2);
    EXPECT_EQ(records().countFreshReasoningSince("proj", unixTime(101)), 1);
}

TEST_F(ReasoningFixture, DisplayReadsDegradeWhereTheReplayReadsThrow) {
    const core::AssetID other{"/v/b.mov"};
    struct Case {
        const char* table;
        std::vector<std::int32_t> steps; // forced step results; empty: the table is dropped
        std::size_t markersRead;
        const char* site;
    };
    // Each display read breaks alone: the record by its site, the markers by theirs.
    const std::vector<Case> cases{
        {"ai_reasoning", {}, 2, "reasoning.forAsset"},
        {"ai_reasoning", {SQLITE_IOERR}, 2, "reasoning.forAsset"},
        {"ai_reset_markers", {}, 0, "reasoning.resetMarkers"},
        {"ai_reset_markers", {0, SQLITE_IOERR}, 1, "reasoning.resetMarkers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + (c.steps.empty() ? " dropped" : " step"));
        SetUp();
        records().storeReasoning(clip, "p", reasoningWith("wide"), {}, {}, {}, {}, {}, unixTime(1));
        records().markAIReset(clip, unixTime(5));
        records().markAIReset(other, unixTime(6));
        const bool recordBreaks = std::string(c.table) == "ai_reasoning";
        const auto breakIt = [&] {
            if (c.steps.empty())
                db->exec(std::string("DROP TABLE IF EXISTS ") + c.table);
            else
                db->setDebugForcedStepErrorsForTesting(c.steps);
        };
        IndexReadHealth::shared().resetForTesting();
        breakIt();
        if (recordBreaks) {
            EXPECT_EQ(records().reasoning(clip, "p"), std::nullopt);
            EXPECT_EQ(records().aiResetMarkers().size(), c.markersRead);
        } else {
            EXPECT_EQ(records().aiResetMarkers().size(), c.markersRead);
            EXPECT_EQ(records().reasoning(clip, "p")->reasoning, reasoningWith("wide"));
        }
        EXPECT_EQ(testing::recordedSites(), std::vector<std::string>{c.site});

        // The forms the journal replay decides on pass the same failure on.
        IndexReadHealth::shared().resetForTesting();
        breakIt();
        if (recordBreaks)
            EXPECT_THROW(records().fetchReasoning(clip, "p"), DatabaseError);
        else
            EXPECT_THROW(records().fetchAIResetMarkers(), DatabaseError);
        EXPECT_TRUE(testing::recordedSites().empty());
        db->setDebugForcedStepErrorsForTesting({});
    }
    IndexReadHealth::shared().resetForTesting();
}

TEST_F(ReasoningFixture, ClosedIndexWritesNothingAndReadsEmpty) {
    records().storeReasoning(clip, "p", reasoningWith("wide"), {}, {}, {}, {}, {}, unixTime(1));
    db->close();
    records().storeReasoning(clip, "p", reasoningWith("wide"), {}, {}, {}, {}, {}, unixTime(1));
    records().storeReasoningFailure(clip, "p", "e", {}, {}, {}, {}, {}, unixTime(1));
    records().updateReasoningTrace(clip, "p", "t", "r");
    records().clearReasoning(clip, "p");
    records().markAIReset(clip, unixTime(1));
    records().fillReasoningIfEmptyOrOlder(
        {sidecar::ReasoningEntry("p", {}, {}, unixTime(9), "ok", reasoningWith("w"), {})}, clip);
    EXPECT_FALSE(records().reasoning(clip, "p"));
    EXPECT_TRUE(records().aiResetMarkers().empty());
    EXPECT_FALSE(records().fetchReasoning(clip, "p"));
    EXPECT_TRUE(records().fetchAIResetMarkers().empty());
    EXPECT_TRUE(records().reasoningEntriesForSidecar(clip).empty());
    EXPECT_EQ(records().reasoningStats("p", {clip}), DatabaseReasoning::ReasoningStats{});
    EXPECT_TRUE(records().assetIDsWithRestorableReasoning("p", {clip}).empty());
    EXPECT_TRUE(records().reasoningStatusByAsset("p", {clip}).empty());
    EXPECT_TRUE(records().sampledFramesAndProvider("p", {clip}).empty());
    EXPECT_EQ(records().countFreshReasoningSince("p", unixTime(0)), 0);
}

} // namespace
} // namespace quillon::index
