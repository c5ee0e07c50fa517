#include "app/library/LibraryViewModelSessionCaches.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "core/media/ImageMetadata.h"
#include "core/media/SceneDetector.h"
#include "core/media/SceneDetectorParams.h"
#include "core/media/VideoMetadata.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/media/DatabaseKeystoneVerdicts.h"
#include "index/tables/media/DatabaseMulticam.h"
#include "index/tables/people/DatabaseRosters.h"
#include "sidecar/format/AestheticsObservation.h"

#include <fmt/format.h>

namespace quillon::app {
namespace {

using namespace test;
namespace fs = std::filesystem;
using core::AssetID;
using Property = LibraryViewModel::Property;

class LibraryViewModelSessionCachesTest : public LibraryViewModelFixture {
protected:
    // Records every change the model announces.
    void watch() {
        QObject::connect(model.get(), &LibraryViewModel::changed, model.get(),
                         [this](Property property) { announced.push_back(property); });
    }
    bool wasAnnounced(Property property) const {
        return std::find(announced.begin(), announced.end(), property) != announced.end();
    }
    // Runs the hydration as a task of the model for `generation`.
    void hydrate(const std::shared_ptr<index::Database>& db, std::int64_t generation) {
        ASSERT_TRUE(finished(model->tasks().start("hydrate", [&, db, generation](std::stop_token) {
            model->sessionCaches().hydrateSessionCaches(db, false, generation);
        })));
    }
    // An in-memory index holding a rated, flagged and annotated clip, a roster and a multicam stack.
    std::shared_ptr<index::Database> seededIndex() {
        auto db = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
        db->runMigrations();
        const auto now = std::chrono::system_clock::now();
        index::DatabaseAssets(*db).upsert(
            core::MediaAsset(clipA, clipA.rawValue(), core::MediaKind::video, 1, {}, now), now);
        index::DatabaseNativeFields fields(*db);
        fields.setRating(4, sidecar::LogSource::user, true, clipA);
        fields.setReviewFlag(1, sidecar::LogSource::user, true, clipA);
        fields.setNotes("good take", sidecar::LogSource::user, true, clipA);
        index::DatabaseRosters(*db).createRoster("Home", std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, "roster-1", core::unixTime(1000.0));
        index::DatabaseMulticam(*db).upsertMulticamStack(
            core::MulticamStack("stack-1", {}, 0.9, core::MulticamStack::Provenance::audio, now, now));
        const auto a = clipA.rawValue();
        db->exec(fmt::format("INSERT INTO numbered_subjects (asset_id, number, confidence, frames_seen, "
                             "detected_at) VALUES ('{0}', 10, 0.9, 2, 5), ('{0}', 23, 0.4, 8, 6)",
                             a));
        db->exec(fmt::format("INSERT INTO frame_analysis (asset_id, framing, in_motion, body_count, "
                             "median_body_area, detected_at) VALUES ('{}', 'closeup', 0, 1, 0.5, 7)",
                             a));
        db->exec(fmt::format("UPDATE assets SET aesthetic_score = 0.75, aesthetic_is_utility = 1, "
                             "log_override = 'slog3' WHERE id = '{}'",
                             a));
        db->exec(fmt::format(
            "INSERT INTO tech_metadata (asset_id, tc_start_ms, updated_at) VALUES ('{}', 3600000, 1)", a));
        return db;
    }

    const AssetID clipA{"/v/A.mov"};
    std::vector<Property> announced;
};

TEST_F(LibraryViewModelSessionCachesTest, FillsTheCachesFromTheGivenIndexAndReadsRostersFromThePrimary) {
    auto db = seededIndex();
    const auto generation = model->advanceLoadGeneration();

    // No primary index: the rosters and the logged set keep what they hold.
    model->mutableState().loggedAssetIDs = {AssetID("/v/kept.mov")};
    hydrate(db, generation);
    const auto& state = model->state();
    EXPECT_EQ(state.ratingByAsset, (std::unordered_map<AssetID, std::int64_t>{{clipA, 4}}));
    EXPECT_EQ(state.reviewFlagByAsset, (std::unordered_map<AssetID, std::int64_t>{{clipA, 1}}));
    EXPECT_EQ(state.userAnnotatedAssetIDs, std::set<AssetID>{clipA});
    EXPECT_TRUE(state.multicamStacksByID.contains("stack-1"));
    EXPECT_EQ(state.topJerseyByAsset.at(clipA).number, 23) << "the number seen in most frames";
    EXPECT_EQ(state.frameAnalysisByAsset.at(clipA).framing, "closeup");
    EXPECT_EQ(state.aestheticsByAsset,
              (std::unordered_map<AssetID, sidecar::AestheticsObservation>{{clipA, {0.75, true}}}));
    EXPECT_EQ(state.timecodeMsByAsset, (std::unordered_map<AssetID, std::int64_t>{{clipA, 3600000}}));
    EXPECT_TRUE(state.rosters.empty());
    EXPECT_EQ(state.loggedAssetIDs, std::set<AssetID>{AssetID("/v/kept.mov")});

    // With the index adopted the two are read from it; equal values are stored without a change.
    model->mutableState().database = db;
    watch();
    hydrate(db, generation);
    ASSERT_EQ(state.rosters.size(), 1u);
    EXPECT_EQ(state.rosters.front().name, "Home");
    EXPECT_TRUE(state.loggedAssetIDs.empty()) << "the index logs no field";
    EXPECT_FALSE(wasAnnounced(Property::ratingByAsset)) << "an equal ratings map tells no view";
    EXPECT_FALSE(wasAnnounced(Property::userAnnotatedAssetIDs));
    EXPECT_FALSE(wasAnnounced(Property::topJerseyByAsset));
    EXPECT_FALSE(wasAnnounced(Property::frameAnalysisByAsset));
    EXPECT_FALSE(wasAnnounced(Property::timecodeMsByAsset));
    EXPECT_TRUE(wasAnnounced(Property::aestheticsByAsset)) << "the aesthetics map is announced every time";
    EXPECT_TRUE(wasAnnounced(Property::loggedAssetIDs));
}

TEST_F(LibraryViewModelSessionCachesTest, AFailedAestheticsReadEmptiesItsMapAndTheLaterStepsStillRun) {
    auto db = seededIndex();
    const auto generation = model->advanceLoadGeneration();
    model->mutableState().aestheticsByAsset = {{AssetID("/v/old.mov"), {0.1, false}}};
    db->exec("ALTER TABLE assets DROP COLUMN aesthetic_is_utility");
    watch();
    hydrate(db, generation);
    const auto& state = model->state();
    EXPECT_TRUE(state.aestheticsByAsset.empty());
    EXPECT_TRUE(wasAnnounced(Property::aestheticsByAsset));
    EXPECT_EQ(state.timecodeMsByAsset, (std::unordered_map<AssetID, std::int64_t>{{clipA, 3600000}}));
    EXPECT_EQ(state.logOverrideByAsset, (std::unordered_map<AssetID, std::string>{{clipA, "slog3"}}));
}

TEST_F(LibraryViewModelSessionCachesTest, AHydrationStopsAssigningOnceANewerLoadBegins) {
    auto db = seededIndex();
    const auto generation = model->advanceLoadGeneration();
    // A newer load starts right after the ratings were assigned.
    QObject::connect(model.get(), &LibraryViewModel::changed, model.get(), [this](Property property) {
        if (property == Property::ratingByAsset) model->advanceLoadGeneration();
    });
    hydrate(db, generation);
    const auto& state = model->state();
    EXPECT_EQ(state.ratingByAsset, (std::unordered_map<AssetID, std::int64_t>{{clipA, 4}}));
    EXPECT_TRUE(state.reviewFlagByAsset.empty()) << "no later step assigns for the stale load";

    hydrate(db, generation);
    EXPECT_FALSE(state.multicamStacksByID.empty()) << "assigned before the newer load began";
    EXPECT_TRUE(state.reviewFlagByAsset.empty()) << "a stale hydration assigns nothing";
}

TEST_F(LibraryViewModelSessionCachesTest, AdoptingTheSearchEngineRunsAWaitingSearchOnlyForTheFirstIndex) {
    struct Case {
        const char* text;
        std::size_t facets;
        bool pending;
    };
    const Case cases[] = {{"", 0, false}, {" \t\n ", 0, false}, {"  goal ", 0, true}, {"", 2, true}};
    for (const auto& c : cases)
        EXPECT_EQ(LibraryViewModelSessionCaches::hasPendingSearch(c.text, c.facets), c.pending)
            << '"' << c.text << '"';

    auto first = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    auto second = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    watch();
    model->mutableState().searchText = "   ";
    EXPECT_FALSE(model->sessionCaches().adoptSearchEngine(first)) << "a blank search is not run";
    model->mutableState().searchEngine = nullptr;
    model->mutableState().searchText = "goal";
    EXPECT_TRUE(model->sessionCaches().adoptSearchEngine(first))
        << "the search typed before any index runs now";
    EXPECT_FALSE(model->sessionCaches().adoptSearchEngine(second)) << "a replaced engine starts no search";
    EXPECT_EQ(model->state().searchEngine, second);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), Property::searchEngine), 3);
}

TEST_F(LibraryViewModelSessionCachesTest, AnOpenedFolderGetsItsCachesMetadataAndSearchEngineFromItsIndex) {
    const auto clip = id(card / "A002.mov");
    const auto still = id(card / "still.jpg");
    core::VideoMetadata stored;
    stored.durationMs = 1000;
    stored.width = 64;
    stored.height = 36;
    stored.trackCount = 1;
    stored.codec = "mp4v";
    core::ImageMetadata storedStill;
    storedStill.width = 64;
    storedStill.height = 36;
    {
        auto db = openIndexOfA();
        const auto now = std::chrono::system_clock::now();
        for (const auto& [path, kind] :
             {std::pair{clip, core::MediaKind::video}, std::pair{still, core::MediaKind::image}})
            index::DatabaseAssets(*db).upsert(core::MediaAsset(path, path.rawValue(), kind, 1, {}, now), now);
        index::DatabaseNativeFields(*db).setNotes("wide", sidecar::LogSource::user, true, clip);
        index::DatabaseNativeFields(*db).setUserKeywords({"goal"}, sidecar::LogSource::user, true, clip);
        db->exec(fmt::format("UPDATE assets SET basic_json = '{}' WHERE id = '{}'", stored.encode(),
                             clip.rawValue()));
        db->exec(fmt::format("UPDATE assets SET basic_json = '{}' WHERE id = '{}'", storedStill.encode(),
                             still.rawValue()));
        db->close();
    }
    model->mutableState().searchText = "goal";
    open({card});

    const auto& state = model->state();
    ASSERT_TRUE(state.database);
    EXPECT_EQ(state.searchEngine, state.database);
    EXPECT_EQ(state.userAnnotatedAssetIDs, std::set<AssetID>{clip});
    EXPECT_GE(model->tagVocabulary().count(), 1u);
    EXPECT_EQ(state.videoMetadataByAsset, (std::unordered_map<AssetID, core::VideoMetadata>{{clip, stored}}));
    EXPECT_EQ(state.imageMetadataByAsset,
              (std::unordered_map<AssetID, core::ImageMetadata>{{still, storedStill}}));

    // The clip without stored metadata goes to the pre-cache; the audio clip never does.
    ASSERT_TRUE(pumpUntil([&] { return !model->precache().queued().empty(); }));
    const auto queued = model->precache().queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.front().submission.url, (card / "A010.mp4").string());
    EXPECT_EQ(queued.front().generation, core::PrecacheCoordinator::generationToken(state.loadGeneration, 0));
    EXPECT_TRUE(pumpUntil([&] { return model->activity().activities().empty(); }));

    // A new load drops the previous load's caches and engine before anything else.
    const auto next = model->opening().loadRoots({dir / "missing"});
    EXPECT_FALSE(state.searchEngine);
    EXPECT_TRUE(state.videoMetadataByAsset.empty());
    EXPECT_TRUE(state.userAnnotatedAssetIDs.empty());
    EXPECT_TRUE(finished(next));
}

TEST_F(LibraryViewModelSessionCachesTest, ANewLoadEmptiesThePerVolumeSearchEnginesAndClosesTheirSideHandles) {
    auto engineIndex = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    auto side = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    auto otherSide = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
    auto& state = model->mutableState();
    state.searchEngineByVolume = {{volA.string(), engineIndex}, {volB.string(), side}};
    state.searchEngineSideHandles = {{volB.string(), side}, {"/elsewhere", otherSide}};

    const auto load = model->opening().loadRoots({card});
    EXPECT_TRUE(state.searchEngineByVolume.empty());
    EXPECT_TRUE(state.searchEngineSideHandles.empty());
    EXPECT_TRUE(pumpUntil([&] { return !side->isOpen() && !otherSide->isOpen(); }));
    EXPECT_TRUE(engineIndex->isOpen()) << "only the side handles are the engines' own";
    EXPECT_TRUE(finished(load));
}

TEST_F(LibraryViewModelSessionCachesTest, EditedMasterVerdictsFollowContentKeysUnderThisRunsSceneToken) {
    auto db = seededIndex();
    const AssetID twin("/v/A copy.mov"), other("/v/B.mov");
    const auto now = std::chrono::system_clock::now();
    for (const auto& path : {twin, other})
        index::DatabaseAssets(*db).upsert(core::MediaAsset(path, path.rawValue(), core::MediaKind::video, 1, {}, now),
                                          now);
    index::DatabaseContentKeys keys(*db);
    keys.setContentKey("ck-same", clipA);
    keys.setContentKey("ck-same", twin);
    keys.setContentKey("ck-other", other);
    const core::KeystoneVerdict edited{core::KeystoneSubtype::editedPackage, core::KeystoneStanding::keystone, 12,
                                       6.0, std::nullopt, 120000, 0.9, "cuts"};
    const auto tokenFor = [](const std::string& version) {
        return core::SceneDetectorParams{1.0, std::nullopt, version}.token();
    };
    index::DatabaseKeystoneVerdicts verdicts(*db);
    verdicts.recordKeystoneVerdict("ck-same", tokenFor("v-test"), edited, 1e6, core::KeystoneCostClass::sweep);
    verdicts.recordKeystoneVerdict("ck-other", tokenFor("another-build"), edited, 1e6,
                                   core::KeystoneCostClass::sweep);
    const auto generation = model->advanceLoadGeneration();
    const auto& state = model->state();

    model->mutableState().sceneDetectFFmpegVersionCache = "v-test";
    hydrate(db, generation);
    EXPECT_EQ(state.keystoneVerdictByAsset,
              (std::unordered_map<AssetID, core::KeystoneVerdict>{{clipA, edited}, {twin, edited}}))
        << "clips of equal content share the verdict; one of another ffmpeg build is not shown";

    // Without a cached version the installed ffmpeg is asked once and kept.
    model->mutableState().sceneDetectFFmpegVersionCache.reset();
    const auto installed = core::SceneDetector::ffmpegVersion();
    ASSERT_NE(installed, "unknown") << "the tests run ffmpeg";
    verdicts.recordKeystoneVerdict("ck-other", tokenFor(installed), edited, 1e6, core::KeystoneCostClass::sweep);
    hydrate(db, generation);
    EXPECT_EQ(state.sceneDetectFFmpegVersionCache, installed);
    EXPECT_EQ(state.keystoneVerdictByAsset, (std::unordered_map<AssetID, core::KeystoneVerdict>{{other, edited}}));

    db->exec("DELETE FROM keystone_verdicts");
    watch();
    hydrate(db, generation);
    EXPECT_TRUE(state.keystoneVerdictByAsset.empty()) << "no verdict empties the cache";
    EXPECT_TRUE(wasAnnounced(Property::keystoneVerdictByAsset));
}

TEST_F(LibraryViewModelSessionCachesTest, PeopleAreReloadedFromThePrimaryIndexAndEmptiedWithoutOne) {
    auto db = seededIndex();
    db->exec(fmt::format("INSERT INTO faces (asset_id, cluster_id, t_ms, bbox_x, bbox_y, bbox_w, bbox_h, "
                         "confidence) VALUES ('{}', 'person_1', 40, 0, 0, 1, 1, 0.9)",
                         clipA.rawValue()));
    db->exec("INSERT INTO face_embeddings (face_id, model, dim, vector) VALUES (1, 'm', 1, x'0000803f')");
    db->exec("INSERT INTO face_clusters (cluster_id, name) VALUES ('person_1', 'Ana')");
    const auto generation = model->advanceLoadGeneration();
    const auto& state = model->state();

    core::FaceClusterSummary stale;
    stale.clusterID = "stale";
    model->mutableState().peopleClusters = {stale};
    hydrate(db, generation);
    EXPECT_TRUE(state.peopleClusters.empty()) << "no primary index, no people";
    EXPECT_EQ(state.peopleRevision, 0);

    model->mutableState().database = db;
    hydrate(db, generation);
    ASSERT_EQ(state.peopleClusters.size(), 1u);
    const auto& person = state.peopleClusters.front();
    EXPECT_EQ(person.name, "Ana");
    ASSERT_TRUE(person.entityID) << "the named cluster was bound to a person";
    EXPECT_EQ(db->queryString("SELECT name FROM entities WHERE id = '" + *person.entityID + "'"), "Ana");
    EXPECT_EQ(state.peopleRevision, 1);

    watch();
    hydrate(db, generation);
    EXPECT_FALSE(wasAnnounced(Property::peopleClusters)) << "an unchanged list tells no view";
    EXPECT_TRUE(wasAnnounced(Property::peopleRevision)) << "the revision advances on every reload";
}

} // namespace
} // namespace quillon::app
