#include "app/library/LibraryViewModelContentKeys.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"

#include <QEvent>
#include <fmt/format.h>

namespace quillon::app {
namespace {

using namespace test;
constexpr auto kLane = core::AssetJobKind::contentKey;

// Sees each progress report the pass posts to the model before it is applied: the lane's done count
// at that moment. `onReport` runs there too.
class ProgressTap : public QObject {
public:
    ProgressTap(LibraryViewModel& model) : model_(model) { model_.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            const auto lane = model_.jobs().ambientLane(kLane);
            doneBefore.push_back(lane ? lane->done : -1);
            if (onReport) onReport();
        }
        return false;
    }
    std::vector<std::int64_t> doneBefore;
    std::function<void()> onReport;

private:
    LibraryViewModel& model_;
};

class LibraryViewModelContentKeysTest : public LibraryViewModelFixture {
protected:
    // An open index holding `count` small clips of distinct bytes, which are the grid's clips.
    void seedClips(int count) {
        db = std::make_shared<index::Database>(fs::path(), index::Database::Options{.inMemory = true});
        db->runMigrations();
        std::vector<core::MediaAsset> clips;
        for (int i = 0; i < count; ++i) {
            const auto file = dir / "keys" / ("clip" + std::to_string(i) + ".mov");
            writeFile(file, std::string(300 + i, static_cast<char>('a' + i % 26)) + std::to_string(i));
            clips.emplace_back(id(file), file.string(), core::MediaKind::video,
                               static_cast<std::int64_t>(fs::file_size(file)), std::nullopt,
                               std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
        }
        index::DatabaseAssets(*db).upsertBatch(clips, std::chrono::system_clock::now());
        model->mutableState().database = db;
        model->setAssets(clips);
    }
    void runPass() {
        const auto generation = model->state().loadGeneration;
        ASSERT_TRUE(finished(model->tasks().start("content keys", [this, generation](std::stop_token stop) {
            model->contentKeys().computeContentKeysAndRehome(generation, stop);
        })));
        QCoreApplication::processEvents(); // progress posted last
    }
    std::optional<std::string> keyOf(int i) {
        return index::DatabaseContentKeys(*db).contentKey(model->state().assets.at(i).id());
    }

    std::shared_ptr<index::Database> db;
};

TEST_F(LibraryViewModelContentKeysTest, A130ClipPassMovesItsLaneBy64_64And2ThenRebuildsTheMaps) {
    seedClips(130);
    ProgressTap tap(*model);
    runPass();

    const auto lane = model->jobs().ambientLane(kLane);
    ASSERT_TRUE(lane);
    EXPECT_EQ(tap.doneBefore, (std::vector<std::int64_t>{0, 64, 128})) << "three reports";
    EXPECT_EQ(lane->total, 130);
    EXPECT_EQ(lane->done, 130);
    EXPECT_TRUE(lane->isVisible);
    EXPECT_TRUE(keyOf(129));
    EXPECT_EQ(model->state().assetIDByPath.size(), 130u) << "the finished pass rebuilds the maps";
}

TEST_F(LibraryViewModelContentKeysTest, APassOfAStaleLoadStopsAtTheFirstStepAndTopsUpItsLane) {
    seedClips(130);
    model->advanceLoadGeneration();
    ProgressTap tap(*model);
    // A newer load begins as the first 64 clips are reported.
    tap.onReport = [&] {
        if (tap.doneBefore.size() == 1) model->advanceLoadGeneration();
    };
    runPass();

    const auto lane = model->jobs().ambientLane(kLane);
    ASSERT_TRUE(lane);
    EXPECT_EQ(tap.doneBefore, (std::vector<std::int64_t>{0})) << "one report of 64";
    EXPECT_EQ(lane->done, 130) << "the remaining 66 are reported by the top level";
    EXPECT_TRUE(keyOf(63));
    EXPECT_FALSE(keyOf(64)) << "the pass stopped at the first step";
    EXPECT_TRUE(model->state().assetIDByPath.empty()) << "a stopped pass neither rehomes nor rebuilds";

    // The next pass joins the same lane: its work and its progress add up.
    tap.onReport = nullptr;
    runPass();
    EXPECT_EQ(model->jobs().ambientLane(kLane)->startedAt, lane->startedAt);
    EXPECT_EQ(model->jobs().ambientLane(kLane)->total, 260);
    EXPECT_EQ(model->jobs().ambientLane(kLane)->done, 260);
}

TEST_F(LibraryViewModelContentKeysTest, ARehomeReloadsTheAestheticsAndTimecodesOfTheMovedClip) {
    seedClips(2);
    runPass();
    const auto key = keyOf(0);
    ASSERT_TRUE(key);
    // The same media indexed earlier under a path that is gone, with its analysis.
    const auto gone = core::MediaAsset(AssetID("/gone/clip0.mov"), "/gone/clip0.mov", core::MediaKind::video,
                                       model->state().assets.at(0).size(), std::nullopt,
                                       model->state().assets.at(0).modifiedAt());
    index::DatabaseAssets(*db).upsert(gone, std::chrono::system_clock::now());
    db->exec(
        fmt::format("UPDATE assets SET content_key = '{}', aesthetic_score = 0.9, aesthetic_is_utility = 0 "
                    "WHERE id = '/gone/clip0.mov'",
                    *key));
    db->exec(
        "INSERT INTO tech_metadata (asset_id, tc_start_ms, updated_at) VALUES ('/gone/clip0.mov', 1000, 1)");

    runPass();
    const auto moved = model->state().assets.at(0).id();
    EXPECT_EQ(model->state().aestheticsByAsset.at(moved), (sidecar::AestheticsObservation{0.9, false}));
    EXPECT_EQ(model->state().timecodeMsByAsset.at(moved), 1000);
}

TEST_F(LibraryViewModelContentKeysTest, NoIndexOrNoClipsAnnouncesNoLane) {
    seedClips(3);
    model->mutableState().database = nullptr;
    runPass();
    model->mutableState().database = db;
    model->setAssets({});
    runPass();
    EXPECT_FALSE(model->jobs().ambientLane(kLane));
}

} // namespace
} // namespace quillon::app
