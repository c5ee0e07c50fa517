#include "index/sync/ContentKeyPass.h"

#include "core/media/MediaFingerprinter.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseContentKeys.h"

#include <gtest/gtest.h>

#include <regex>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// An index file with the clips of a folder of real files.
class ContentKeyPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_shared<Database>(dir / "index.db", Database::Options{});
        db->runMigrations();
    }

    // `count` files of distinct bytes, as clips stored in the index.
    std::vector<core::MediaAsset> files(int count, const std::string& prefix = "clip") {
        std::vector<core::MediaAsset> out;
        for (int i = 0; i < count; ++i) {
            const fs::path file = dir / (prefix + std::to_string(i) + ".mov");
            testing::writeBytes(file, std::string(200 + i, static_cast<char>('a' + i % 26)) + std::to_string(i));
            out.push_back(asset(file));
        }
        DatabaseAssets(*db).upsertBatch(out, std::chrono::system_clock::now());
        return out;
    }
    static core::MediaAsset asset(const fs::path& file) {
        std::error_code ec;
        const auto size = static_cast<std::int64_t>(fs::file_size(file, ec));
        const auto modified = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'250));
        return core::MediaAsset(core::AssetID(file.string()), file.string(), core::MediaKind::video, ec ? 0 : size,
                                std::nullopt, modified);
    }

    struct Run {
        ContentKeyPassOutcome outcome;
        std::vector<std::int64_t> reports;
        int currentChecks = 0;
    };
    // `currentFor`: how many stop checks answer true before they answer false.
    Run run(const std::vector<core::MediaAsset>& snapshot, int currentFor = 1 << 30) {
        Run r;
        r.outcome = ContentKeyPass::runContentKeyPass(
            *db, snapshot, [&] { return ++r.currentChecks <= currentFor; },
            [&](std::int64_t n) { r.reports.push_back(n); });
        return r;
    }
    std::optional<std::string> key(const core::MediaAsset& a) { return DatabaseContentKeys(*db).contentKey(a.id()); }
    std::optional<std::string> cached(const core::MediaAsset& a) {
        return DatabaseContentKeys(*db).cachedContentKey(a.urlText(), a.size(), core::unixSeconds(a.modifiedAt()));
    }

    TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(ContentKeyPassTest, ReportsProgressInStepsOf64AndStopsOnlyAtASteps) {
    struct Case {
        int clips;
        int currentFor;
        std::vector<std::int64_t> reports;
        int checks;
        ContentKeyPassOutcome outcome;
    };
    const std::vector<Case> cases = {
        {0, 1 << 30, {}, 0, {true, false, 0}},
        {64, 0, {64}, 0, {true, true, 64}},
        {130, 1 << 30, {64, 64, 2}, 2, {true, true, 130}},
        {130, 0, {64}, 1, {false, true, 64}},
    };
    const auto all = files(130);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.clips << " clips, current for " << c.currentFor);
        db->exec("DELETE FROM content_key_cache");
        const std::vector<core::MediaAsset> snapshot(all.begin(), all.begin() + c.clips);
        const Run r = run(snapshot, c.currentFor);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.reports, c.reports);
        EXPECT_EQ(r.currentChecks, c.checks);
    }
}

TEST_F(ContentKeyPassTest, AStoppedPassKeepsTheKeysItStoredAndTouchesNoMore) {
    const auto clips = files(70);
    const Run r = run(clips, 0);
    EXPECT_FALSE(r.outcome.finished);
    EXPECT_TRUE(key(clips[63]));
    EXPECT_TRUE(cached(clips[63]));
    EXPECT_FALSE(key(clips[64]));
    EXPECT_FALSE(cached(clips[64]));
}

TEST_F(ContentKeyPassTest, StoresAndCachesTheFingerprintKeyThenReusesTheCache) {
    const auto clips = files(2);
    const Run first = run(clips);
    EXPECT_TRUE(first.outcome.computedAny);
    const std::string expected = core::MediaFingerprinter::fingerprint(clips[0].url()).identityKey();
    EXPECT_TRUE(std::regex_match(expected, std::regex("[0-9a-f]{16}:" + std::to_string(clips[0].size()))));
    EXPECT_EQ(key(clips[0]), expected);
    EXPECT_EQ(cached(clips[0]), expected);
    EXPECT_NE(key(clips[1]), expected);

    const Run second = run(clips);
    EXPECT_EQ(second.outcome, (ContentKeyPassOutcome{true, false, 2})) << "every key came from the cache";
}

TEST_F(ContentKeyPassTest, ACacheRowIsUsedWithoutReadingTheFile) {
    auto clips = files(1);
    fs::remove(clips[0].url());
    DatabaseContentKeys(*db).putContentKeyCache(clips[0].urlText(), clips[0].size(),
                                               core::unixSeconds(clips[0].modifiedAt()), "cafe:1");
    const Run r = run(clips);
    EXPECT_EQ(r.outcome, (ContentKeyPassOutcome{true, false, 1}));
    EXPECT_EQ(key(clips[0]), "cafe:1");
}

TEST_F(ContentKeyPassTest, AnUnreadableFileLosesItsStoredKeyAndLeavesNoCacheRow) {
    auto clips = files(2);
    DatabaseContentKeys(*db).setContentKey("old:1", clips[0].id());
    fs::remove(clips[0].url());
    // Another modification time than the cached row's: the file must be read.
    DatabaseContentKeys(*db).putContentKeyCache(clips[0].urlText(), clips[0].size(), 1.0, "stale:1");
    const Run r = run(clips);
    EXPECT_EQ(r.outcome, (ContentKeyPassOutcome{true, true, 2}));
    EXPECT_EQ(key(clips[0]), std::nullopt);
    EXPECT_EQ(cached(clips[0]), std::nullopt);
    EXPECT_TRUE(key(clips[1])) << "the pass goes on";
}

TEST_F(ContentKeyPassTest, IndexWriteErrorsAreIgnoredClipByClip) {
    const auto clips = files(3);
    db->exec("DROP TABLE content_key_cache");
    const Run r = run(clips);
    EXPECT_EQ(r.outcome, (ContentKeyPassOutcome{true, true, 3}));
    EXPECT_TRUE(key(clips[2]));
}

} // namespace
} // namespace quillon::index
