#include "index/routing/IndexLocator.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/routing/SearchIndexRouting.h"
#include "index/routing/SearchScopeUniverse.h"

#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/TestSchema.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A mount table of our own: "/" on ext4, a NAS share on nfs4 and an sshfs mount.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        testing::writeBytes(dir / "mountinfo",
                            "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "30 20 0:50 / /mnt/nas rw,relatime shared:2 - nfs4 nas:/export rw\n"
                            "31 20 0:51 / /home/u/remote rw,relatime shared:3 - fuse.sshfs u@h:/ rw\n"
                            "32 20 8:17 / /media/u/CARD rw,relatime shared:4 - exfat /dev/sdb1 rw\n");
        core::VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.probeDevices = false;
        options.sysBlock = dir / "sys";
        options.devDisk = dir / "dev";
        locator = std::make_unique<core::VolumeLocator>(options);
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    TempDir dir;
    std::unique_ptr<core::VolumeLocator> locator;
};

TEST(IndexLocatorHash, FnvOneAHexWithoutLeadingZeros) {
    EXPECT_EQ(IndexLocator::hashName(""), "cbf29ce484222325");
    EXPECT_EQ(IndexLocator::hashName("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(IndexLocator::hashName("foobar"), "85944171f73967e8");
    // A value below 2^60 prints fewer than 16 digits.
    bool shorter = false;
    for (int i = 0; i < 200 && !shorter; ++i)
        shorter = IndexLocator::hashName(std::to_string(i)).size() < 16;
    EXPECT_TRUE(shorter);
}

TEST_F(PlacementTest, NamesOfTheIndexFiles) {
    const fs::path clipOnCard = "/media/u/CARD/DCIM/A001.mov";
    EXPECT_EQ(IndexLocator::volumeRoot(clipOnCard, locator.get()), fs::path("/media/u/CARD"));
    EXPECT_EQ(IndexLocator::canonicalIndexURL(clipOnCard, locator.get()), "/media/u/CARD/.quillon/index.db");
    EXPECT_EQ(IndexLocator::lockURL("/media/u/CARD/.quillon/index.db"), "/media/u/CARD/.quillon/index.lock");
    EXPECT_EQ(IndexLocator::cacheDBDirectory(), dir / "cache" / "Quillon" / "vault-dbs");
    EXPECT_EQ(IndexLocator::cacheURL("/mnt/nas"),
              IndexLocator::cacheDBDirectory() / (IndexLocator::hashName("/mnt/nas") + ".sqlite3"));
    EXPECT_EQ(IndexLocator::cacheFallbackURL("/mnt/nas/day1/clip.mov", locator.get()),
              IndexLocator::cacheURL("/mnt/nas/"));
    EXPECT_EQ(IndexLocator::multiRootCacheURL({"/b", "/a/"}), IndexLocator::multiRootCacheURL({"/a", "/b"}));
    EXPECT_EQ(IndexLocator::multiRootCacheURL({"/a", "/b"}).filename(),
              "multi-" + IndexLocator::hashName("/a\n/b") + ".sqlite3");
    EXPECT_EQ(IndexLocator::cacheManifestURL("/mnt/nas/x", locator.get()).filename(),
              IndexLocator::hashName("/mnt/nas") + ".vault.json");
}

TEST_F(PlacementTest, RemoteFileSystemsPreferTheBootDiskCopy) {
    IndexPlacementPolicy::forgetFsType("/mnt/nas/day1");
    EXPECT_EQ(IndexPlacementPolicy::fsTypeName("/mnt/nas/day1", locator.get()), "nfs4");
    EXPECT_EQ(IndexPlacementPolicy::fsTypeName("/home/u/remote", locator.get()), "fuse.sshfs");
    EXPECT_EQ(IndexPlacementPolicy::fsTypeName("/media/u/CARD", locator.get()), "exfat");
    // An unplugged card has no type now, and nothing is remembered for it.
    EXPECT_EQ(IndexPlacementPolicy::fsTypeName("/media/u/OTHER/clip.mov", locator.get()), std::nullopt);
    IndexPlacementPolicy::forgetFsType("/home/u/remote");

    struct Case {
        std::optional<std::string> type;
        bool boot;
    };
    for (const auto& c : std::vector<Case>{{"smbfs", true},
                                           {"cifs", true},
                                           {"nfs4", true},
                                           {"fuse.sshfs", true},
                                           {"ext4", false},
                                           {"exfat", false},
                                           {"NFS", false},
                                           {std::nullopt, true}})
        EXPECT_EQ(IndexPlacementPolicy::prefersBootCache(c.type), c.boot) << c.type.value_or("(none)");

    auto defaults = core::UserDefaults::inMemory();
    EXPECT_FALSE(IndexPlacementPolicy::overriddenToShare(*defaults));
    defaults->setBool("Quillon.indexOnNetworkShare", true);
    EXPECT_TRUE(IndexPlacementPolicy::overriddenToShare(*defaults));
}

TEST_F(PlacementTest, VaultManifestLocations) {
    const fs::path root = "/mnt/nas";
    const fs::path onVolume = "/mnt/nas/.quillon/vault.json";
    const fs::path twin = IndexLocator::cacheManifestURL(root, locator.get());
    EXPECT_EQ(IndexLocator::manifestWriteURL(root, "ext4", false, locator.get()), onVolume);
    EXPECT_EQ(IndexLocator::manifestWriteURL(root, "nfs4", false, locator.get()), twin);
    EXPECT_EQ(IndexLocator::manifestWriteURL(root, std::nullopt, false, locator.get()), twin);
    EXPECT_EQ(IndexLocator::manifestWriteURL(root, "nfs4", true, locator.get()), onVolume);
    EXPECT_EQ(IndexLocator::manifestReadURLs(root, "nfs4", true, locator.get()),
              std::vector<fs::path>{onVolume});
    EXPECT_EQ(IndexLocator::manifestReadURLs(root, "smbfs", false, locator.get()),
              (std::vector<fs::path>{twin, onVolume}));
    EXPECT_EQ(IndexLocator::manifestReadURLs(root, "ext4", false, locator.get()),
              std::vector<fs::path>{onVolume});
}

// Makes an index at `file` holding clips named by `prefix`, its log checkpointed away.
void makeIndex(const fs::path& file, const std::string& prefix, int count) {
    Database db(file, Database::Options{});
    db.runMigrations(testing::clipTableMigrations());
    std::vector<core::MediaAsset> batch;
    for (int i = 0; i < count; ++i)
        batch.push_back(testing::clip("/" + prefix + "/" + std::to_string(i) + ".mov"));
    DatabaseAssets(db).upsertBatch(batch, std::chrono::system_clock::now());
}

std::vector<std::string> idsIn(const fs::path& file) {
    Database db(file, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    std::vector<std::string> out;
    for (const auto& row : DatabaseAssets(db).fetchAssets(std::vector<fs::path>{"/"}, 1'000'000))
        out.push_back(row.asset.id().rawValue());
    return out;
}

TEST_F(PlacementTest, SeedingCopiesOnceAndOnlyAGoodSizedIndex) {
    const fs::path canonical = dir / "vol" / ".quillon" / "index.db";
    fs::create_directories(canonical.parent_path());
    const fs::path cache = IndexLocator::cacheURL(dir / "vol");

    EXPECT_FALSE(IndexLocator::seedCacheFromCanonical(canonical, cache)); // none yet
    testing::writeBytes(canonical, std::string(4096, 'x'));
    EXPECT_FALSE(IndexLocator::seedCacheFromCanonical(canonical, cache)); // too small
    EXPECT_FALSE(fs::exists(cache));

    fs::remove(canonical);
    makeIndex(canonical, "new", 300);
    EXPECT_TRUE(IndexLocator::seedCacheFromCanonical(canonical, cache));
    EXPECT_EQ(idsIn(cache).size(), 300u);
    EXPECT_FALSE(fs::exists(fs::path(cache.string() + ".octmp")));

    // A good copy is never replaced.
    const std::string before = testing::readBytes(cache);
    EXPECT_FALSE(IndexLocator::seedCacheFromCanonical(canonical, cache));
    EXPECT_EQ(testing::readBytes(cache), before);
}

// A crashed session left a "-wal" of another database beside a cache file too small to keep: the
// seed replaces the file, and SQLite must not replay that log into the fresh copy.
TEST_F(PlacementTest, SeedingNeverLeavesAStaleLogBesideTheNewCopy) {
    const fs::path canonical = dir / "vol" / ".quillon" / "index.db";
    fs::create_directories(canonical.parent_path());
    makeIndex(canonical, "new", 300);
    ASSERT_FALSE(fs::exists(fs::path(canonical.string() + "-wal")));

    const fs::path cache = IndexLocator::cacheURL(dir / "vol");
    fs::create_directories(cache.parent_path());
    {
        // An old database whose last transactions are still only in its log.
        const fs::path old = dir / "old.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
        Database(old, Database::Options{.walCheckpointOnOpen = false}).runMigrations(testing::clipTableMigrations());
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        std::string insert = "BEGIN;";
        for (int i = 0; i < 200; ++i)
            insert += "INSERT INTO assets (id, url, kind, size, modified_at, indexed_at) VALUES ('/old/" +
                      std::to_string(i) + "', 'u', 'video', 1, 0, 0);";
        insert += "COMMIT;";
        ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        fs::copy_file(fs::path(old.string() + "-wal"), fs::path(cache.string() + "-wal"));
        sqlite3_close(db);
    }
    testing::writeBytes(cache, "half-written");

    ASSERT_TRUE(IndexLocator::seedCacheFromCanonical(canonical, cache));
    EXPECT_FALSE(fs::exists(fs::path(cache.string() + "-wal")));
    const auto ids = idsIn(cache);
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_TRUE(std::none_of(ids.begin(), ids.end(),
                             [](const std::string& id) { return id.rfind("/old/", 0) == 0; }));
    EXPECT_EQ(Database::integrityVerdictOnFreshConnection(cache.string()), "ok");
}

TEST_F(PlacementTest, SeedingCarriesTheCanonicalLog) {
    const fs::path canonical = dir / "vol" / ".quillon" / "index.db";
    fs::create_directories(canonical.parent_path());
    makeIndex(canonical, "base", 300);
    // Keep a writer open so its newest rows stay in the log while the copy is made.
    Database writer(canonical, Database::Options{.walCheckpointOnOpen = false});
    writer.exec("PRAGMA wal_autocheckpoint=0");
    DatabaseAssets(writer).upsertBatch({testing::clip("/late/1.mov"), testing::clip("/late/2.mov")},
                                       std::chrono::system_clock::now());
    ASSERT_TRUE(fs::exists(fs::path(canonical.string() + "-wal")));
    const fs::path cache = IndexLocator::cacheURL(dir / "vol");
    ASSERT_TRUE(IndexLocator::seedCacheFromCanonical(canonical, cache));
    EXPECT_EQ(idsIn(cache).size(), 302u);
}

TEST_F(PlacementTest, RoutingDecidesWhichIndexServesAVolume) {
    const fs::path nasIndex = "/mnt/nas/.quillon/index.db";
    EXPECT_TRUE(SearchIndexRouting::index(nasIndex, fs::path("/mnt/nas"), locator.get()));
    EXPECT_TRUE(SearchIndexRouting::index(IndexLocator::cacheURL("/mnt/nas"), fs::path("/mnt/nas/day1"),
                                          locator.get()));
    EXPECT_FALSE(SearchIndexRouting::index(IndexLocator::cacheURL("/media/u/CARD"), fs::path("/mnt/nas"),
                                           locator.get()));
    EXPECT_FALSE(SearchIndexRouting::index(IndexLocator::multiRootCacheURL({"/mnt/nas", "/media/u/CARD"}),
                                           fs::path("/mnt/nas"), locator.get()));
    EXPECT_TRUE(SearchIndexRouting::index("/.quillon/index.db", std::nullopt, locator.get()));
    EXPECT_TRUE(SearchIndexRouting::index(IndexLocator::cacheURL("/"), std::nullopt, locator.get()));
    EXPECT_FALSE(SearchIndexRouting::index(nasIndex, std::nullopt, locator.get()));

    EXPECT_TRUE(SearchIndexRouting::isMultiRootIndex(IndexLocator::multiRootCacheURL({"/a", "/b"})));
    EXPECT_FALSE(SearchIndexRouting::isMultiRootIndex("/tmp/multi-abc.sqlite3"));
    EXPECT_FALSE(SearchIndexRouting::isMultiRootIndex(IndexLocator::cacheURL("/a")));

    using Plan = SearchIndexRouting::Plan;
    EXPECT_EQ(SearchIndexRouting::plan({}, {}), (Plan{true, {}}));
    EXPECT_EQ(SearchIndexRouting::plan({"A"}, {{"A", true}}), (Plan{true, {}}));
    EXPECT_EQ(SearchIndexRouting::plan({"A"}, {{"A", false}}), (Plan{false, {"A"}}));
    EXPECT_EQ(SearchIndexRouting::plan({"A"}, {}), (Plan{false, {"A"}}));
    EXPECT_EQ(SearchIndexRouting::plan({"A", "B"}, {{"A", true}, {"B", true}}), (Plan{false, {"A", "B"}}));
}

TEST(SearchScopeUniverseTest, EverywhereKeysAskOnlyAboutUncoveredRoots) {
    std::vector<fs::path> asked;
    const auto hasIndex = [&](const fs::path& root) {
        asked.push_back(root);
        return root == fs::path("/Y");
    };
    EXPECT_EQ(SearchScopeUniverse::everywhereKeys({"", "/"}, {}, hasIndex), std::vector<std::string>{""});
    EXPECT_EQ(SearchScopeUniverse::everywhereKeys({"/X"}, {"/X", "/Y", "/Z", "/Y/"}, hasIndex),
              (std::vector<std::string>{"/X", "/Y"}));
    EXPECT_EQ(asked, (std::vector<fs::path>{"/Y", "/Z"}));

    std::vector<std::string> checked;
    const auto exists = [&](const std::string& path) {
        checked.push_back(path);
        return path.ends_with("index.db");
    };
    EXPECT_TRUE(SearchScopeUniverse::indexExists("/Y", exists));
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0], IndexLocator::cacheURL("/Y").string());
    EXPECT_EQ(checked[1], "/Y/.quillon/index.db");
}

} // namespace
} // namespace quillon::index
