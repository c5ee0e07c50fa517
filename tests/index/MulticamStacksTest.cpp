#include "index/db/Database.h"

#include "core/multicam/DeviceIdentity.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/media/DatabaseMulticam.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace quillon::index {
namespace {

using core::MulticamSameMomentVerdict;
using core::MulticamStack;
using testing::clip;
using Clock = std::chrono::system_clock;
using Kind = DatabaseError::Kind;

Clock::time_point at(double seconds) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

MulticamStack::Member member(const std::string& id, double offset = 0) {
    return MulticamStack::Member(id, offset, 0, 0.5, std::nullopt, std::nullopt, std::nullopt);
}

MulticamStack stack(const std::string& id, std::vector<MulticamStack::Member> members,
                    double confidence = 0.8, double createdAt = 10, double updatedAt = 10) {
    return MulticamStack(id, std::move(members), confidence, MulticamStack::Provenance::fused, at(createdAt),
                         at(updatedAt));
}

template <class F> DatabaseError caught(F&& body) {
    try {
        body();
    } catch (const DatabaseError& error) {
        return error;
    }
    ADD_FAILURE() << "no DatabaseError thrown";
    return DatabaseError::noDataForRow();
}

class MulticamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
    }
    void addClip(const std::string& id) { DatabaseAssets(*db).upsert(clip(id), Clock::now()); }
    std::int64_t count(const std::string& sql) { return db->queryInt(sql).value_or(-1); }

    std::shared_ptr<Database> db;
};

TEST_F(MulticamFixture, StackRoundTripsWithMembersOrderedByAssetAndKeysOfTheIndex) {
    addClip("/v/a.mov");
    addClip("/v/b.mov");
    DatabaseContentKeys(*db).setContentKey("key-a", core::AssetID("/v/a.mov"));
    const MulticamStack::Member b("/v/b.mov", 120.25, 3.5, 0.9, 12.5, MulticamSameMomentVerdict::no,
                                  "crowd differs");
    const MulticamStack::Member a("/v/a.mov", 0, 0, 1, std::nullopt, MulticamSameMomentVerdict::yes,
                                  std::nullopt);
    const MulticamStack::Member c("/v/c.mov", -40, -1, 0.2, 0, std::nullopt, "no verdict yet");
    DatabaseMulticam(*db).upsertMulticamStack(stack("S", {b, a, c}, 0.75, 100.5, 200.25));

    const auto read = DatabaseMulticam(*db).multicamStack("S");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, stack("S", {a, b, c}, 0.75, 100.5, 200.25));
    // The content key as the index knew it; none for a clip without a key or without a row.
    EXPECT_EQ(db->queryString("SELECT group_concat(asset_id || '=' || ifnull(content_key, 'NULL'), ',') FROM "
                              "(SELECT * FROM stack_members ORDER BY asset_id)"),
              "/v/a.mov=key-a,/v/b.mov=NULL,/v/c.mov=NULL");
    EXPECT_EQ(DatabaseMulticam(*db).multicamStack("missing"), std::nullopt);
}

TEST_F(MulticamFixture, RewriteKeepsCreationAndReplacesMembers) {
    DatabaseMulticam(*db).upsertMulticamStack(
        stack("S", {member("b"), member("a"), member("c")}, 0.5, 10, 10));
    DatabaseMulticam(*db).upsertMulticamStack(stack("S", {member("d"), member("a")}, 0.9, 99, 20));
    const auto read = DatabaseMulticam(*db).multicamStack("S");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->createdAt, at(10));
    EXPECT_EQ(read->updatedAt, at(20));
    EXPECT_DOUBLE_EQ(read->confidence, 0.9);
    ASSERT_EQ(read->members.size(), 2u);
    EXPECT_EQ(read->members[0].assetID, "a");
    EXPECT_EQ(read->members[1].assetID, "d");
    EXPECT_EQ(count("SELECT COUNT(*) FROM stack_members"), 2);
}

// A failing write leaves the stored stack exactly as it was: duplicate members, a failed member
// insert, and a failed read of a member's content key (which decides what is written).
TEST_F(MulticamFixture, FailedWriteLeavesTheStoredStack) {
    addClip("a");
    DatabaseContentKeys(*db).setContentKey("key-a", core::AssetID("a"));
    const auto before = stack("S", {member("a"), member("b")}, 0.5, 10, 10);
    DatabaseMulticam(*db).upsertMulticamStack(before);
    const auto next = stack("S", {member("a", 5), member("c", 7)}, 0.9, 10, 20);

    struct Case {
        const char* what;
        MulticamStack value;
        std::vector<std::int32_t> forced;
    };
    const std::vector<Case> cases{
        {"duplicate member", stack("S", {member("x"), member("x")}, 0.9, 10, 20), {}},
        // Steps: stack row, member delete, key of "a", insert of "a", ...
        {"key read fails", next, {0, 0, SQLITE_IOERR}},
        {"member insert fails", next, {0, 0, 0, 0, 0, SQLITE_FULL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db->setDebugForcedStepErrorsForTesting(c.forced);
        EXPECT_EQ(caught([&] { DatabaseMulticam(*db).upsertMulticamStack(c.value); }).kind(),
                  Kind::stepFailed);
        db->setDebugForcedStepErrorsForTesting({});
        EXPECT_EQ(DatabaseMulticam(*db).multicamStack("S"), before);
        EXPECT_EQ(db->queryString("SELECT content_key FROM stack_members WHERE asset_id = 'a'"), "key-a");
    }
}

TEST_F(MulticamFixture, UnknownStoredTextsReadAsDefaults) {
    db->exec("INSERT INTO multicam_stacks (id, confidence, provenance, created_at, updated_at) "
             "VALUES ('S', 0.1, 'telepathy', 1, 2)");
    db->exec("INSERT INTO stack_members (stack_id, asset_id, ai_verdict) VALUES ('S', 'a', 'maybe'), "
             "('S', 'b', 'uncertain')");
    const auto read = DatabaseMulticam(*db).multicamStack("S");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->provenance, MulticamStack::Provenance::audio);
    ASSERT_EQ(read->members.size(), 2u);
    EXPECT_EQ(read->members[0].aiVerdict, std::nullopt);
    EXPECT_EQ(read->members[1].aiVerdict, MulticamSameMomentVerdict::uncertain);

    for (const auto& [text, provenance] : std::vector<std::pair<std::string, MulticamStack::Provenance>>{
             {"audio", MulticamStack::Provenance::audio},
             {"tc", MulticamStack::Provenance::tc},
             {"fused", MulticamStack::Provenance::fused},
             {"manual", MulticamStack::Provenance::manual},
             {"", MulticamStack::Provenance::audio},
             {"TC", MulticamStack::Provenance::audio}}) {
        db->exec("UPDATE multicam_stacks SET provenance = '" + text + "'");
        EXPECT_EQ(DatabaseMulticam(*db).multicamStack("S")->provenance, provenance) << text;
    }
}

TEST_F(MulticamFixture, ListsAreOrderedByStackIdAndDeleteCascades) {
    DatabaseMulticam(*db).upsertMulticamStack(stack("S2", {member("a"), member("b")}));
    DatabaseMulticam(*db).upsertMulticamStack(stack("S1", {member("a"), member("c")}));
    DatabaseMulticam(*db).upsertMulticamStack(stack("S3", {member("b"), member("c")}));

    const auto ids = [](const std::vector<MulticamStack>& stacks) {
        std::vector<std::string> out;
        for (const auto& s : stacks)
            out.push_back(s.id);
        return out;
    };
    EXPECT_EQ(ids(DatabaseMulticam(*db).multicamStacks("a")), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(ids(DatabaseMulticam(*db).multicamStacks("nobody")), std::vector<std::string>{});
    EXPECT_EQ(ids(DatabaseMulticam(*db).allMulticamStacks()), (std::vector<std::string>{"S1", "S2", "S3"}));

    EXPECT_FALSE(DatabaseMulticam(*db).deleteMulticamStack("S9"));
    EXPECT_TRUE(DatabaseMulticam(*db).deleteMulticamStack("S2"));
    EXPECT_FALSE(DatabaseMulticam(*db).deleteMulticamStack("S2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM stack_members WHERE stack_id = 'S2'"), 0);
    EXPECT_EQ(ids(DatabaseMulticam(*db).multicamStacks("a")), (std::vector<std::string>{"S1"}));
}

// A read whose step fails throws rather than answering with what it has so far.
TEST_F(MulticamFixture, FailedReadStepsThrow) {
    DatabaseMulticam(*db).upsertMulticamStack(stack("S1", {member("a"), member("b")}));
    DatabaseMulticam(*db).upsertMulticamStack(stack("S2", {member("a")}));
    addClip("a");
    const std::vector<std::pair<const char*, std::function<void()>>> reads{
        {"allMulticamStacks", [&] { DatabaseMulticam(*db).allMulticamStacks(); }},
        {"multicamStacks", [&] { DatabaseMulticam(*db).multicamStacks("a"); }},
        {"multicamStack", [&] { DatabaseMulticam(*db).multicamStack("S1"); }},
        {"candidate facts", [&] { DatabaseMulticam(*db).multicamCandidateAssetInfo({"a"}); }},
    };
    for (const auto& [what, read] : reads) {
        // A failure at the first, second or third step: lists fail after rows were read.
        for (const std::vector<std::int32_t>& forced :
             {std::vector<std::int32_t>{SQLITE_IOERR}, std::vector<std::int32_t>{0, SQLITE_IOERR},
              std::vector<std::int32_t>{0, 0, SQLITE_IOERR}}) {
            db->setDebugForcedStepErrorsForTesting(forced);
            bool threw = false;
            try {
                read();
            } catch (const DatabaseError& error) {
                threw = true;
                EXPECT_EQ(error.code(), SQLITE_IOERR) << what;
            }
            // Unless the read was complete before the forced step.
            const bool consumed = db->debugForcedStepErrorsForTesting().empty();
            EXPECT_EQ(threw, consumed) << what << " forced at step " << forced.size();
            db->setDebugForcedStepErrorsForTesting({});
        }
    }
    EXPECT_EQ(caught([&] {
                  db->setDebugForcedStepErrorsForTesting({SQLITE_IOERR});
                  DatabaseMulticam(*db).deleteMulticamStack("S1");
              }).kind(),
              Kind::stepFailed);
}

TEST_F(MulticamFixture, CandidateFactsFromClipAndTechnicalRows) {
    for (const auto& id : {"/v/cam1/A001.mov", "/v/cam2/B001.mov", "/v/cam2/clip.mov"})
        addClip(id);
    db->exec("UPDATE assets SET capture_date = 1000.5, duration_ms = 1500 WHERE id = '/v/cam1/A001.mov'");
    db->exec("INSERT INTO tech_metadata (asset_id, tc_start_ms, tc_rate, reel, camera_make, camera_model, "
             "updated_at) VALUES ('/v/cam1/A001.mov', 3600000, 25.0, 'R1', 'Maker', 'Model X', 1)");
    db->exec("INSERT INTO tech_metadata (asset_id, camera_model, updated_at) VALUES ('/v/cam2/B001.mov', ' "
             "Cam ', 1)");

    auto facts = DatabaseMulticam(*db).multicamCandidateAssetInfo(
        {"/v/cam2/clip.mov", "/v/cam1/A001.mov", "/v/cam1/A001.mov", "/v/cam2/B001.mov", "/v/none.mov"});
    std::sort(facts.begin(), facts.end(), [](const auto& x, const auto& y) { return x.assetID < y.assetID; });
    const std::vector<core::CandidateAssetInfo> expected{
        {"/v/cam1/A001.mov", at(1000.5), 1.5, 3600000, 25.0,
         core::DeviceIdentity::key("Maker", "Model X", "R1", "/v/cam1/A001.mov")},
        {"/v/cam2/B001.mov", std::nullopt, 0, std::nullopt, std::nullopt,
         core::DeviceIdentity::key(std::nullopt, " Cam ", std::nullopt, "/v/cam2/B001.mov")},
        {"/v/cam2/clip.mov", std::nullopt, 0, std::nullopt, std::nullopt,
         core::DeviceIdentity::key(std::nullopt, std::nullopt, std::nullopt, "/v/cam2/clip.mov")},
    };
    EXPECT_EQ(facts, expected);
    EXPECT_TRUE(DatabaseMulticam(*db).multicamCandidateAssetInfo({}).empty());
}

TEST_F(MulticamFixture, CandidateFactsOfManyIdsSpanChunks) {
    std::vector<core::MediaAsset> clips;
    std::vector<std::string> ids;
    for (int i = 0; i < 401; ++i) {
        ids.push_back("/v/c" + std::to_string(i) + ".mov");
        clips.push_back(clip(ids.back()));
    }
    DatabaseAssets(*db).upsertBatch(clips, Clock::now());
    ids.push_back("/v/absent.mov");
    EXPECT_EQ(DatabaseMulticam(*db).multicamCandidateAssetInfo(ids).size(), 401u);
    db->setDebugForcedStepErrorsForTesting(std::vector<std::int32_t>(1000, 0));
    DatabaseMulticam(*db).multicamCandidateAssetInfo(ids);
    // Two statements: 400 rows and done, then 1 row and done.
    EXPECT_EQ(1000 - db->debugForcedStepErrorsForTesting().size(), 403u);
}

TEST_F(MulticamFixture, CandidateGroupsFollowCaptureWindows) {
    for (const auto& [id, captured] : std::vector<std::pair<std::string, double>>{
             {"/v/a.mov", 1000}, {"/v/b.mov", 1040}, {"/v/c.mov", 5000}, {"/v/d.mov", 1020}}) {
        addClip(id);
        db->exec("UPDATE assets SET capture_date = " + std::to_string(captured) +
                 ", duration_ms = 10000 WHERE id = '" + id + "'");
    }
    const std::vector<std::string> ids{"/v/a.mov", "/v/b.mov", "/v/c.mov"};
    const auto wide = DatabaseMulticam(*db).multicamCandidateGroups(ids);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].memberAssetIDs, (std::vector<std::string>{"/v/a.mov", "/v/b.mov"}));
    EXPECT_EQ(wide[0].windowStart, at(1000));
    EXPECT_EQ(wide[0].windowEnd, at(1050));
    EXPECT_TRUE(
        DatabaseMulticam(*db).multicamCandidateGroups(ids, 5).empty()); // a ends at 1010, b starts at 1040
    // Only the given ids take part.
    EXPECT_EQ(DatabaseMulticam(*db).multicamCandidateGroups({"/v/a.mov", "/v/c.mov"}).size(), 0u);
}

TEST_F(MulticamFixture, ClosedIndexAnswersEmpty) {
    DatabaseMulticam(*db).upsertMulticamStack(stack("S", {member("a")}));
    db->close();
    EXPECT_NO_THROW(DatabaseMulticam(*db).upsertMulticamStack(stack("T", {member("a")})));
    EXPECT_EQ(DatabaseMulticam(*db).multicamStack("S"), std::nullopt);
    EXPECT_TRUE(DatabaseMulticam(*db).multicamStacks("a").empty());
    EXPECT_TRUE(DatabaseMulticam(*db).allMulticamStacks().empty());
    EXPECT_FALSE(DatabaseMulticam(*db).deleteMulticamStack("S"));
    EXPECT_TRUE(DatabaseMulticam(*db).multicamCandidateAssetInfo({"a"}).empty());
    EXPECT_TRUE(DatabaseMulticam(*db).multicamCandidateGroups({"a", "b"}).empty());
}

} // namespace
} // namespace quillon::index
