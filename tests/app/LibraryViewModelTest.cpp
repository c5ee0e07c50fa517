#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelSidecarIngest.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "identity/VirtualClipID.h"
#include "index/db/Database.h"
#include "index/routing/IndexLocator.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/timeline/DatabaseVirtualClips.h"
#include "support/TempDir.h"
#include "LibraryViewModelFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>

namespace quillon::app {
namespace {

using namespace test;
namespace fs = std::filesystem;
using core::AssetID;
using Kind = LoadState::Kind;

using LibraryViewModelTest = LibraryViewModelFixture;

TEST_F(LibraryViewModelTest, OpensARealFolderScansItIntoItsVolumesIndexAndRoutesItsClips) {
    std::vector<IndexFirstEvent> events;
    model->mutableState().indexFirstProbe = [&](const IndexFirstEvent& e) { events.push_back(e); };
    open({card, card / "." / "Sub" / ".."}); // one root, given twice

    const auto& state = model->state();
    EXPECT_EQ(state.loadState, LoadState::loaded(4));
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"A002.mov", "A010.mp4", "still.jpg", "tone.wav"}));
    EXPECT_EQ(state.roots, std::vector<fs::path>{card});
    ASSERT_TRUE(state.database);
    EXPECT_EQ(state.database->url(), volA / ".quillon" / "index.db");
    EXPECT_TRUE(state.database->lease()) << "the index on the volume is held under its lease";
    EXPECT_EQ(scanActivities(*model), 0u) << "the scan activity ends with the load";
    EXPECT_EQ(state.selection, std::optional<AssetID>(id(card / "A002.mov")));
    EXPECT_EQ(events, std::vector<IndexFirstEvent>{IndexFirstEvent::walkStarted()}) << "nothing to paint on a first visit";

    // Every scanned clip is in the index of its own volume.
    EXPECT_EQ(index::DatabaseAssets(*state.database).fetchAssets(std::vector<fs::path>{card}, 100).size(), 4u);
    const auto write = model->routing().resolveWriteDatabase(id(card / "A010.mp4"));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->db, state.database);
    EXPECT_FALSE(write->shouldClose);
}

TEST_F(LibraryViewModelTest, ASecondVisitPaintsFromTheIndexBeforeTheWalkAndReconcilesChanges) {
    open({card});
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", card / "A003.mov");
    fs::remove(card / "still.jpg");

    std::vector<IndexFirstEvent> events;
    std::vector<std::string> paintedBeforeWalk;
    model->mutableState().indexFirstProbe = [&](const IndexFirstEvent& e) {
        events.push_back(e);
        if (e.kind == IndexFirstEvent::Kind::walkStarted) paintedBeforeWalk = gridNames();
        // The user picks a painted clip whose file is gone.
        if (e.kind == IndexFirstEvent::Kind::rowsPainted) model->mutableState().selection = id(card / "still.jpg");
    };
    open({card});

    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), IndexFirstEvent::rowsPainted(4));
    EXPECT_EQ(paintedBeforeWalk, (std::vector<std::string>{"A002.mov", "A010.mp4", "still.jpg", "tone.wav"}));
    EXPECT_EQ(gridNames(), (std::vector<std::string>{"A002.mov", "A003.mov", "A010.mp4", "tone.wav"}));
    EXPECT_EQ(model->state().loadState, LoadState::loaded(4));
    ASSERT_TRUE(model->state().database);
    EXPECT_TRUE(model->state().database->lease()) << "the previous load's handle let its lease go";
    EXPECT_FALSE(model->state().selection) << "a clip the user had selected vanished: nothing is chosen for them";
}

TEST_F(LibraryViewModelTest, SubClipsComeBackFromTheOpenedIndexAndKeepTheirOwnSidecarValues) {
    const auto parent = id(card / "A002.mov");
    const auto virtualID = AssetID(*identity::VirtualClipID::make(parent.rawValue(), "seg-1"));
    {
        // Another machine logged the parent: its sidecar carries rating 5.
        index::Database other(dir / "other.db", index::Database::Options{});
        other.runMigrations();
        index::DatabaseAssets(other).upsert(core::MediaAsset(parent, parent.rawValue(), core::MediaKind::video, 1, {},
                                                            std::chrono::system_clock::now()),
                                            std::chrono::system_clock::now());
        index::DatabaseNativeFields(other).setRating(5, sidecar::LogSource::user, true, parent);
        index::SidecarBridge(other).writeSidecars(parent, card / "A002.mov", false, true);
        ASSERT_TRUE(fs::exists(card / "A002.mov.quill.json"));
    }
    {
        // This volume's index knows a sub-clip of that file, rated 2 on its own.
        auto db = openIndexOfA();
        const auto now = std::chrono::system_clock::now();
        index::DatabaseAssets(*db).upsert(core::MediaAsset(virtualID, parent.rawValue(), core::MediaKind::video, 1, {}, now), now);
        index::VirtualClipRow row;
        row.id = virtualID;
        row.parentID = parent;
        row.segmentID = "seg-1";
        row.tInMs = 500;
        row.tOutMs = 900;
        index::DatabaseVirtualClips(*db).upsertVirtualClip(row);
        index::DatabaseNativeFields(*db).setRating(2, sidecar::LogSource::user, true, virtualID);
        db->close();
    }
    open({card});
    const auto& state = model->state();
    ASSERT_TRUE(pumpUntil([&] { return state.ratingByAsset.contains(parent); })) << "the parent's sidecar is read back";
    EXPECT_EQ(state.ratingByAsset.at(parent), 5);
    EXPECT_TRUE(state.assetByID.contains(virtualID)) << "the sub-clip is in the grid after the open";
    EXPECT_TRUE(state.virtualClipByID.contains(virtualID));
    EXPECT_EQ(index::DatabaseUserScalars(*state.database).rating(virtualID), std::optional<std::int64_t>(2))
        << "the parent's sidecar is never applied to its sub-clip";
    EXPECT_EQ(state.ratingByAsset.at(virtualID), 2);
}

TEST_F(LibraryViewModelTest, SidecarsOfAWholeFolderAreReadBackInChunksAndSeated) {
    // More logged clips than one chunk holds, each with a sidecar written elsewhere; one clip has none.
    const auto folder = volA / "Logged";
    const int logged = static_cast<int>(LibraryViewModelSidecarIngest::chunkSize) + 9;
    {
        index::Database other(dir / "other.db", index::Database::Options{});
        other.runMigrations();
        const auto now = std::chrono::system_clock::now();
        for (int i = 0; i <= logged; ++i) {
            const auto path = folder / ("C" + std::to_string(i) + ".mov");
            writeFile(path, "media " + std::to_string(i)); // distinct bytes: no shared content keys
            if (i == logged) break;
            const auto clip = id(path);
            index::DatabaseAssets(other).upsert(core::MediaAsset(clip, path.string(), core::MediaKind::video, 5, {}, now), now);
            index::DatabaseNativeFields(other).setRating(1 + i % 5, sidecar::LogSource::user, true, clip);
            index::SidecarBridge(other).writeSidecars(clip, path, false, true);
        }
    }
    std::mutex linesMutex;
    std::vector<std::string> lines;
    const auto previous = core::log::setObserver([&](core::log::Level, std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    open({folder});
    const auto& state = model->state();
    const bool seated = pumpUntil([&] { return state.ratingByAsset.size() == static_cast<std::size_t>(logged); });
    core::log::setObserver(previous);
    ASSERT_TRUE(seated) << state.ratingByAsset.size() << " ratings seated";
    EXPECT_EQ(state.ratingByAsset.at(id(folder / "C7.mov")), 3);
    std::lock_guard lock(linesMutex);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[scan] sidecar read-back: " + std::to_string(logged) +
                            " checked, 1 skipped via the walk's own listings (\u00a785)"),
              lines.end());
}

TEST_F(LibraryViewModelTest, AClipOfAnotherVolumeIsWrittenInThatVolumesIndex) {
    open({card});
    const auto foreign = AssetID((volB / "B001.mov").string());
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", volB / "B001.mov");
    auto& state = model->mutableState();
    state.assetByID.emplace(foreign, core::MediaAsset(foreign, foreign.rawValue(), core::MediaKind::video,
                                                      static_cast<std::int64_t>(fs::file_size(volB / "B001.mov")), {},
                                                      std::chrono::system_clock::now()));
    state.materializedMemberVolume[foreign] = volB;

    const auto write = model->routing().resolveWriteDatabase(foreign);
    ASSERT_TRUE(write);
    EXPECT_NE(write->db, state.database) << "never the primary index of another volume";
    EXPECT_EQ(write->db->url(), volB / ".quillon" / "index.db");
    EXPECT_TRUE(index::DatabaseAssets(*write->db).fetchAsset(foreign)) << "the row is seeded before the write";
    EXPECT_TRUE(index::DatabaseAssets(*state.database).fetchAssets(std::vector<AssetID>{foreign}).empty());

    const auto buckets = model->routing().resolveReadBucketsForBatch({foreign, id(card / "A002.mov")});
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets.at(foreign)->url(), volB / ".quillon" / "index.db");

    // An offline placeholder recorded as a member gets no write target.
    state.offlineAssetIDs.insert(foreign);
    EXPECT_FALSE(model->routing().resolveWriteDatabase(foreign));
}

TEST_F(LibraryViewModelTest, TheActiveProjectsMembersElsewhereFollowThePaintedFolder) {
    open({card}); // the volume's index now holds the folder
    const auto member = id(volB / "B001.jpg");
    ffmpeg("-f lavfi -i testsrc=size=64x36 -frames:v 1", volB / "B001.jpg");
    auto& rows = model->mutableState().projectRows;
    rows.begin("p1");
    rows.upsert(core::MediaAsset(member, member.rawValue(), core::MediaKind::image, 1, {}, std::chrono::system_clock::now()),
                "0123456789abcdef:1", core::BucketReadPolicy::Target::bucket(volB), false);
    rows.finish("p1", std::chrono::system_clock::now());
    ASSERT_TRUE(rows.covers("p1"));

    std::vector<std::string> painted;
    std::int64_t imagesAtPaint = -1;
    model->mutableState().indexFirstProbe = [&](const IndexFirstEvent& e) {
        if (e.kind != IndexFirstEvent::Kind::rowsPainted) return;
        painted = gridNames();
        imagesAtPaint = model->state().kindCounts.at(core::MediaKind::image);
    };
    ASSERT_TRUE(finished(model->opening().loadRoots({card}, std::string("p1"))));
    EXPECT_EQ(painted, (std::vector<std::string>{"A002.mov", "A010.mp4", "still.jpg", "tone.wav", "B001.jpg"}));
    EXPECT_EQ(imagesAtPaint, 1) << "members outside the folder are not counted at the paint";
    const auto& state = model->state();
    EXPECT_TRUE(state.projectMaterializedAssetIDs.contains(member));
    EXPECT_TRUE(state.assetByID.contains(member)) << "the walk of the folder keeps a member that lies elsewhere";
    const auto write = model->routing().resolveWriteDatabase(member);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->db->url(), volB / ".quillon" / "index.db");
}

TEST_F(LibraryViewModelTest, ANewerLoadStopsTheOlderOneAndOwnsTheState) {
    auto first = model->opening().loadRoots({card});
    auto second = model->opening().loadRoots({card / "Sub"});
    ASSERT_TRUE(finished(first));
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(gridNames(), std::vector<std::string>{"tone.wav"});
    EXPECT_EQ(model->state().loadState, LoadState::loaded(1));
    EXPECT_EQ(scanActivities(*model), 0u);

    const auto generation = model->state().loadGeneration;
    EXPECT_TRUE(model->opening().loadRoots({}).isFinished());
    EXPECT_EQ(model->state().loadGeneration, generation + 1) << "an empty list still starts a generation";
    EXPECT_EQ(model->state().loadState, LoadState::empty());
    EXPECT_TRUE(model->state().assets.empty());
    EXPECT_FALSE(model->state().database);
}

TEST_F(LibraryViewModelTest, LabelsAndUnreachableRoots) {
    EXPECT_EQ(LibraryViewModelOpening::loadLabel({card}), "Card");
    EXPECT_EQ(LibraryViewModelOpening::loadLabel({card, volB, volA}), "3 folders");
    EXPECT_EQ(LibraryViewModelOpening::uniqueRoots({card, card / "Sub" / "..", volB}), (std::vector<fs::path>{card, volB}));

    open({dir / "missing"});
    EXPECT_EQ(model->state().loadState,
              LoadState::error("Couldn't read missing \u2014 the device may be disconnected or unresponsive."));
    EXPECT_EQ(scanActivities(*model), 0u);
}

} // namespace
} // namespace quillon::app
