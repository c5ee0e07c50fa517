#include "index/db/DatabaseWatch.h"
#include "index/db/Database.h"
#include "index/tables/ai/DatabaseAIAttempts.h"
#include "index/tables/ai/DatabaseAIReset.h"
#include "index/tables/ai/DatabaseCloudScreenText.h"
#include "index/tables/ai/DatabaseDigest.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "index/tables/timeline/DatabaseMarkers.h"

#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/clips/DatabaseQuillJSON.h"
#include "index/tables/clips/DatabaseXMP.h"
#include "index/tables/media/DatabaseMulticam.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace quillon::index {
namespace {

sidecar::Marker marker(std::string id, double updatedAt) {
    sidecar::Marker m;
    m.id = std::move(id);
    m.tMs = 100;
    m.color = "blue";
    m.name = "m";
    m.createdAt = core::unixTime(10);
    m.updatedAt = core::unixTime(updatedAt);
    return m;
}

class DatabaseWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::inMemory();
        db->runMigrations();
        DatabaseAssets(*db).upsert(testing::clip(clip.rawValue()), Database::Clock::now());
    }

    std::shared_ptr<Database> db;
    core::AssetID clip{"/Volumes/A/clip.mov"};
};

TEST_F(DatabaseWatchTest, CommittedWritesReachSubscribersAfterTheLockIsReleased) {
    std::vector<DatabaseChange> seen;
    std::vector<std::size_t> markersSeen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) {
        seen.push_back(change);
        // The index is free again: a subscriber may read it on the writing thread.
        markersSeen.push_back(DatabaseMarkers(*db).markers(clip).size());
    });

    DatabaseMarkers(*db).addMarker(marker("m1", 20), clip);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (DatabaseChange{TableGroup::timeline, {clip}}));
    EXPECT_EQ(markersSeen, std::vector<std::size_t>{1});

    // An older edit is refused: nothing changed, nothing announced.
    EXPECT_FALSE(DatabaseMarkers(*db).updateMarker(marker("m1", 5), clip));
    EXPECT_EQ(seen.size(), 1u);
    // Deleting a marker the clip does not have writes nothing.
    DatabaseMarkers(*db).deleteMarker("absent", clip);
    EXPECT_EQ(seen.size(), 1u);

    DatabaseMarkers(*db).deleteMarker("m1", clip);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].group, TableGroup::timeline);
}

TEST_F(DatabaseWatchTest, EndedSubscriptionsAndFailingSubscribersDoNotStopOthers) {
    int first = 0;
    int second = 0;
    auto throwing = db->watch().subscribe([&](const DatabaseChange&) {
        ++first;
        throw std::runtime_error("subscriber failed");
    });
    auto counting = db->watch().subscribe([&](const DatabaseChange&) { ++second; });

    DatabaseMarkers(*db).addMarker(marker("m1", 20), clip);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    throwing.reset();
    DatabaseMarkers(*db).addMarker(marker("m2", 20), clip);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // A subscription may end itself from inside its own delivery.
    DatabaseWatch::Subscription self;
    int selfCalls = 0;
    self = db->watch().subscribe([&](const DatabaseChange&) {
        ++selfCalls;
        self.reset();
    });
    DatabaseMarkers(*db).addMarker(marker("m3", 20), clip);
    DatabaseMarkers(*db).addMarker(marker("m4", 20), clip);
    EXPECT_EQ(selfCalls, 1);
}

TEST_F(DatabaseWatchTest, AClosedIndexAnnouncesNothingAndASubscriptionOutlivesItsIndex) {
    int calls = 0;
    auto subscription = db->watch().subscribe([&](const DatabaseChange&) { ++calls; });
    db->close();
    DatabaseMarkers(*db).addMarker(marker("m1", 20), clip);
    EXPECT_EQ(calls, 0);
    db.reset();
    subscription.reset(); // the watch is gone: ending the subscription is harmless
}

TEST_F(DatabaseWatchTest, WritersOnOtherThreadsAnnounceEachCommit) {
    std::mutex mutex;
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) {
        std::lock_guard guard(mutex);
        seen.push_back(change);
    });
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([&, i] {
            for (int j = 0; j < 10; ++j)
                DatabaseMarkers(*db).addMarker(marker("m" + std::to_string(i * 10 + j), 20), clip);
        });
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(DatabaseMarkers(*db).markers(clip).size(), 40u);
}

TEST_F(DatabaseWatchTest, BatchUpsertsAnnounceEveryClipTheyWrote) {
    EXPECT_FALSE(db->watch().hasSubscribers());
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });
    EXPECT_TRUE(db->watch().hasSubscribers());
    const core::AssetID b("/Volumes/A/b.mov");
    DatabaseAssets(*db).upsertBatch({testing::clip(clip.rawValue()), testing::clip(b.rawValue())},
                                    Database::Clock::now());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (DatabaseChange{TableGroup::clips, {clip, b}}));
    subscription.reset();
    EXPECT_FALSE(db->watch().hasSubscribers());
}

TEST_F(DatabaseWatchTest, ContentKeyWritesAnnounceTheClipTheyChanged) {
    const core::AssetID virtualClip("/Volumes/A/clip.mov#v=abcd1234");
    DatabaseAssets(*db).upsert(testing::clip(virtualClip.rawValue()), Database::Clock::now());
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });

    DatabaseContentKeys(*db).setContentKey(std::string("ks1:a:1"), clip);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (DatabaseChange{TableGroup::clips, {clip}}));

    // A clip without a row and a virtual clip (even with a row) write nothing, so nothing is announced.
    DatabaseContentKeys(*db).setContentKey(std::string("ks1:b:1"), core::AssetID("/Volumes/A/none.mov"));
    DatabaseContentKeys(*db).setContentKey(std::string("ks1:c:1"), virtualClip);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DatabaseWatchTest, MulticamStackWritesAnnounceTheirMembers) {
    const core::AssetID other("/Volumes/A/other.mov");
    DatabaseAssets(*db).upsert(testing::clip(other.rawValue()), Database::Clock::now());
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });

    const auto member = [](const core::AssetID& id) {
        return core::MulticamStack::Member(id.rawValue(), 0, 0, 0.5, std::nullopt, std::nullopt,
                                           std::nullopt);
    };
    DatabaseMulticam(*db).upsertMulticamStack(core::MulticamStack(
        "S", {member(clip), member(other)}, 0.8, core::MulticamStack::Provenance::fused, {}, {}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (DatabaseChange{TableGroup::media, {clip, other}}));

    EXPECT_FALSE(DatabaseMulticam(*db).deleteMulticamStack("absent"));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(DatabaseMulticam(*db).deleteMulticamStack("S"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].group, TableGroup::media);
}

TEST_F(DatabaseWatchTest, SidecarAppliesAnnounceTheClipInEveryGroupTheyWrite) {
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });
    DatabaseQuillJSON quill(*db);
    sidecar::QuillJSON document = quill.buildQuillJSON(clip);

    // A refused hash guard writes nothing.
    EXPECT_FALSE(quill.applyQuillJSON(document, clip, std::optional<std::string>("other")).didApply());
    EXPECT_TRUE(seen.empty());

    quill.applyQuillJSON(document, clip, true, std::nullopt);
    EXPECT_EQ(seen, (std::vector<DatabaseChange>{{TableGroup::clips, {clip}},
                                                 {TableGroup::logging, {clip}},
                                                 {TableGroup::timeline, {clip}},
                                                 {TableGroup::people, {clip}},
                                                 {TableGroup::ai, {clip}}}));
    seen.clear();

    sidecar::XMPDocument xmp;
    xmp.subjects = {"beach"};
    DatabaseXMP(*db).applyXMP(xmp, clip, TagSource::xmp, true);
    EXPECT_EQ(seen,
              (std::vector<DatabaseChange>{{TableGroup::clips, {clip}}, {TableGroup::logging, {clip}}}));
}

TEST(TableGroupTest, NamesRoundTrip) {
    for (auto group : {TableGroup::clips, TableGroup::timeline, TableGroup::library, TableGroup::logging,
                       TableGroup::people, TableGroup::ai, TableGroup::media})
        EXPECT_EQ(tableGroupFromString(toString(group)), group);
    EXPECT_EQ(tableGroupFromString("Clips"), std::nullopt);
}

TEST_F(DatabaseWatchTest, AIWritersAnnounceWhatTheyWroteAndNothingElse) {
    std::vector<DatabaseChange> seen;
    auto subscription = db->watch().subscribe([&](const DatabaseChange& change) { seen.push_back(change); });
    const core::UnixTime at = core::unixTime(100);
    const DatabaseChange ofClip{TableGroup::ai, {clip}};
    const DatabaseChange ofNoClip{TableGroup::ai, {}};
    struct Case {
        const char* name;
        std::function<void()> write;
        std::optional<DatabaseChange> announced;
    };
    const std::vector<Case> cases{
        {"storeReasoning",
         [&] { DatabaseReasoning(*db).storeReasoning(clip, "p", {}, {}, {}, {}, {}, {}, at); }, ofClip},
        {"clearReasoning without a record", [&] { DatabaseReasoning(*db).clearReasoning(clip, "other"); },
         std::nullopt},
        {"clearAllReasoning", [&] { DatabaseAIReset(*db).clearAllReasoning(clip); }, ofClip},
        {"clearAllReasoning with nothing left", [&] { DatabaseAIReset(*db).clearAllReasoning(clip); },
         std::nullopt},
        {"upsertCloudScreenText",
         [&] { DatabaseCloudScreenText(*db).upsertCloudScreenText("SCORE 2-1", clip, "cloud", at); }, ofClip},
        {"upsertCloudScreenText without a line",
         [&] { DatabaseCloudScreenText(*db).upsertCloudScreenText(" \n ", clip, "cloud", at); },
         std::nullopt},
        {"storeProjectDigest", [&] { DatabaseDigest(*db).storeProjectDigest("proj", "{}", {}, at); },
         ofNoClip},
        {"rejectFieldValue", [&] { DatabaseRejectedValues(*db).rejectFieldValue(clip, "shot", "wide", at); },
         ofClip},
        {"rejectFieldValue blank",
         [&] { DatabaseRejectedValues(*db).rejectFieldValue(clip, "shot", " ", at); }, std::nullopt},
        {"recordAIAttempt",
         [&] {
             DatabaseAIAttempts(*db).recordAIAttempt(
                 {clip.rawValue(), core::AutoAIWorkKind::ocr, 1, 2, "p", core::AIAttemptOutcome::produced});
         },
         ofNoClip},
        {"clearAIAttempts", [&] { DatabaseAIAttempts(*db).clearAIAttempts(clip); }, ofClip},
    };
    for (const Case& c : cases) {
        seen.clear();
        c.write();
        if (c.announced)
            EXPECT_EQ(seen, std::vector<DatabaseChange>{*c.announced}) << c.name;
        else
            EXPECT_TRUE(seen.empty()) << c.name;
    }
}

} // namespace
} // namespace quillon::index
