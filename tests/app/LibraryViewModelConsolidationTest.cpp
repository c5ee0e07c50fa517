#include "app/library/LibraryViewModelConsolidation.h"

#include "LibraryViewModelFixture.h"
#include "core/common/Log.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <chrono>
#include <mutex>

namespace quillon::app {
namespace {

using namespace test;

// Every video of a test has other bytes (one more frame each), so no two share a content key and the
// background rehome never copies one clip's rows to another.
void makeVideo(const fs::path& out) {
    static int frames = 25;
    fs::create_directories(out.parent_path());
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -frames:v " + std::to_string(frames++) + " -c:v mpeg4", out);
}

// Volume A is an internal disk; volume B is made a removable drive.
class LibraryViewModelConsolidationTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        // A locator that reads volume B's device as removable, and a model over it.
        writeFile(dir / "sys" / "sdc1" / "removable", "1");
        model.reset();
        locator = makeLocator();
        model = std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults, locator.get()});
        previous = core::log::setObserver([this](core::log::Level, std::string_view line) {
            if (!line.starts_with("Quillon: consolidated")) return;
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        core::log::setObserver(previous);
        LibraryViewModelFixture::TearDown();
    }

    // Another index file that knows `clip` and gave it a tag.
    static void indexWithTag(const fs::path& file, const fs::path& clip, const std::string& tag) {
        fs::create_directories(file.parent_path());
        index::Database db(file, index::Database::Options{});
        db.runMigrations();
        const auto now = std::chrono::system_clock::now();
        const core::AssetID id(clip.string());
        index::DatabaseAssets(db).upsert(core::MediaAsset(id, clip.string(), core::MediaKind::video, 1, {}, now), now);
        db.exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('" + clip.string() + "', '" + tag +
                "', 'user', 1)");
    }
    std::int64_t tagCount(const std::string& tag) const {
        return model->state().database->queryInt("SELECT COUNT(*) FROM tags WHERE tag = '" + tag + "'").value_or(-1);
    }
    bool flag(const std::string& prefix, const fs::path& path) const {
        return defaults->boolOr(prefix + index::standardizedPath(path), false);
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }

    std::mutex mutex;
    std::vector<std::string> lines;
    core::log::Observer previous;
};

// Volume A is an internal disk: each root's per-folder indexes are found below it and merged, once.
TEST_F(LibraryViewModelConsolidationTest, InternalDiskRootsMergeTheirPerFolderIndexesOncePerRoot) {
    const auto day1 = volA / "Day1", day2 = volA / "Day2";
    makeVideo(day1 / "Cam" / "one.mov");
    makeVideo(day2 / "Cam" / "two.mov");
    indexWithTag(day1 / "Cam" / ".quillon" / "index.db", day1 / "Cam" / "one.mov", "fromDay1");
    indexWithTag(day2 / "Cam" / ".quillon" / "index.db", day2 / "Cam" / "two.mov", "fromDay2");
    defaults->setBool(LibraryViewModelConsolidation::kTreeKeyPrefix + index::standardizedPath(day1), true);

    open({day1, day2});
    ASSERT_TRUE(model->state().database);
    EXPECT_EQ(tagCount("fromDay1"), 0) << "a root already marked is not walked again";
    EXPECT_EQ(tagCount("fromDay2"), 1);
    EXPECT_TRUE(flag(LibraryViewModelConsolidation::kTreeKeyPrefix, day2));
    EXPECT_FALSE(flag(LibraryViewModelConsolidation::kVolumeKeyPrefix, volA)) << "the internal disk has no volume mark";
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" metadata rows from 1 per-folder DBs into the unified boot index for " +
                                   day2.string()))
        << lines[0];

    indexWithTag(day2 / "Cam" / ".quillon" / "index.db", day2 / "Cam" / "two.mov", "laterDay2");
    open({day1, day2});
    EXPECT_EQ(tagCount("laterDay2"), 0) << "a marked root is not walked again";
    EXPECT_TRUE(logged().empty());
}

// Volume B is a removable drive: the boot-disk copies are merged once for the volume, and a volume
// without copies (or whose copies add nothing) is marked without a log line.
TEST_F(LibraryViewModelConsolidationTest, ARemovableVolumeMergesTheBootDiskCopiesOnce) {
    const auto roll1 = volB / "Roll1", roll2 = volB / "Roll2";
    makeVideo(roll1 / "b1.mov");
    makeVideo(roll2 / "b2.mov");
    const auto volumeKey = LibraryViewModelConsolidation::kVolumeKeyPrefix + index::standardizedPath(volB);

    open({roll1, roll2});
    EXPECT_TRUE(defaults->boolOr(volumeKey, false));
    EXPECT_TRUE(logged().empty());

    // An old copy of this volume's index, left in the cache folder.
    indexWithTag(index::IndexLocator::cacheDBDirectory() / "old.sqlite3", roll1 / "b1.mov", "fromCopy");
    open({roll1, roll2});
    EXPECT_EQ(tagCount("fromCopy"), 0) << "the volume is already marked";

    defaults->setBool(volumeKey, false);
    open({roll1, roll2});
    EXPECT_EQ(tagCount("fromCopy"), 1);
    EXPECT_TRUE(defaults->boolOr(volumeKey, false));
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" per-folder index DBs into " + volB.string())) << lines[0];
    EXPECT_FALSE(flag(LibraryViewModelConsolidation::kTreeKeyPrefix, roll1)) << "no per-folder walk on a removable drive";
}

TEST_F(LibraryViewModelConsolidationTest, ALoadAcrossVolumesIsNotConsolidated) {
    makeVideo(volA / "Day1" / "one.mov");
    makeVideo(volB / "Roll1" / "b1.mov");
    indexWithTag(index::IndexLocator::cacheDBDirectory() / "old.sqlite3", volB / "Roll1" / "b1.mov", "fromCopy");

    open({volA / "Day1", volB / "Roll1"});
    ASSERT_TRUE(model->state().database);
    EXPECT_EQ(tagCount("fromCopy"), 0);
    for (const auto& key : defaults->keys()) EXPECT_FALSE(key.starts_with("Quillon.consolidated")) << key;
    EXPECT_TRUE(logged().empty());
}

} // namespace
} // namespace quillon::app
