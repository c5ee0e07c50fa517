#include "index/routing/IndexOpening.h"
#include "index/routing/IndexOpenFailure.h"

#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/IndexTestSupport.h"
#include "index/db/Database.h"
#include "index/lease/IndexLease.h"
#include "index/routing/IndexDecorationSnapshot.h"
#include "index/routing/IndexFirstPaint.h"
#include "index/routing/IndexLocator.h"
#include "index/routing/SeedWindow.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/media/DatabaseFrameAnalysis.h"
#include "index/tables/media/DatabaseLogDetection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kDash = "\xE2\x80\x94";

// Volumes of our own inside a temporary folder: "/" on ext4, "nas" on nfs4, "card" on exfat and "disk"
// on ext4; "media" holds removable volumes that are not mounted.
class IndexOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(nas);
        fs::create_directories(card);
        fs::create_directories(disk);
        testing::writeBytes(dir / "mountinfo", "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                               "30 20 0:50 / " +
                                                   nas.string() +
                                                   " rw shared:2 - nfs4 nas:/export rw\n"
                                                   "31 20 8:17 / " +
                                                   card.string() +
                                                   " rw shared:3 - exfat /dev/sdb1 rw\n"
                                                   "32 20 8:33 / " +
                                                   disk.string() + " rw shared:4 - ext4 /dev/sdc1 rw\n");
        core::VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.probeDevices = false;
        options.sysBlock = dir / "sys";
        options.devDisk = dir / "dev";
        options.removableRoots = {dir / "media"};
        options.perUserRemovableRoots = {};
        locator = std::make_unique<core::VolumeLocator>(options);
        context.defaults = defaults.get();
        context.locator = locator.get();
        context.status = [this](const std::string& text) {
            std::lock_guard lock(mutex);
            statuses.push_back(text);
        };
        previousObserver = core::log::setObserver([this](core::log::Level, std::string_view line) {
            if (!line.starts_with("Quillon: ")) return;
            std::lock_guard lock(mutex);
            logLines.emplace_back(line);
        });
    }
    void TearDown() override { core::log::setObserver(previousObserver); }

    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return logLines;
    }
    std::vector<std::string> shown() {
        std::lock_guard lock(mutex);
        return statuses;
    }

    // An index at `file` holding `count` clips under `folder`.
    static void makeIndex(const fs::path& file, const fs::path& folder, int count) {
        fs::create_directories(file.parent_path());
        Database db(file, Database::Options{});
        db.runMigrations();
        std::vector<core::MediaAsset> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back(testing::clip((folder / (std::to_string(i) + ".mov")).string()));
        DatabaseAssets(db).upsertBatch(batch, std::chrono::system_clock::now());
    }
    static std::int64_t clipCount(Database& db) {
        return db.tableExists("assets") ? DatabaseAssets(db).assetCount() : -1;
    }

    testing::TempDir dir;
    test::ScopedXdg xdg{dir.path()};
    const fs::path nas = dir / "nas";
    const fs::path card = dir / "card";
    const fs::path disk = dir / "disk";
    std::unique_ptr<core::VolumeLocator> locator;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    IndexOpenContext context;
    std::mutex mutex;
    std::vector<std::string> statuses;
    std::vector<std::string> logLines;
    core::log::Observer previousObserver;
};

std::string networkLine(const std::string& name) {
    return "Quillon: network volume " + name + " " + kDash +
           " session index on the local cache DB (\xC2\xA7"
           "79f)";
}

// A one-page database: exactly 4096 bytes.
void writeOnePageDatabase(const fs::path& file) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA page_size=4096; PRAGMA user_version=7;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(fs::file_size(file), 4096u);
}

TEST_F(IndexOpeningTest, NetworkShareSeedsItsBootDiskCopyOnlyWhenItIsNotWarm) {
    makeIndex(IndexLocator::canonicalIndexURL(nas, locator.get()), nas / "day1", 300);
    const fs::path copy = IndexLocator::cacheURL(nas);
    struct Case {
        std::uintmax_t extraBytes;
        bool seeded;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.extraBytes);
        fs::remove(copy);
        writeOnePageDatabase(copy);
        if (c.extraBytes) std::ofstream(copy, std::ios::binary | std::ios::app) << 'x';
        logLines.clear();

        auto db = IndexOpening::openIndexDatabase(nas / "day1", context);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->url(), copy);
        EXPECT_FALSE(db->lease());
        EXPECT_FALSE(db->isReadOnly());
        // A warm copy is used as it is: its one page holds no clip table.
        EXPECT_EQ(clipCount(*db), c.seeded ? 300 : -1);
        std::vector<std::string> expected;
        if (c.seeded)
            expected.push_back("Quillon: seeded the local index cache for " + (nas / "day1").string() +
                               " from its on-share canonical (one-time)");
        expected.push_back(networkLine("day1"));
        EXPECT_EQ(logged(), expected);
        db->close();
        // The share's lease was held only for the copy.
        EXPECT_FALSE(fs::exists(nas / ".quillon" / "index.lock"));
    }
    EXPECT_TRUE(shown().empty());
}

TEST_F(IndexOpeningTest, ASeedingCopyPastItsLimitNeverReplacesTheOpenCopy) {
    makeIndex(IndexLocator::canonicalIndexURL(nas, locator.get()), nas / "day1", 300);
    const fs::path copy = IndexLocator::cacheURL(nas);
    const fs::path lock = nas / ".quillon" / "index.lock";
    context.seedSeconds = 0.05; // shorter than the lease's settle time
    auto db = IndexOpening::openIndexDatabase(nas / "day1", context);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->url(), copy);
    EXPECT_EQ(logged(), std::vector<std::string>{networkLine("day1")});
    // Let the late copy run to its end: it takes the lease, copies, and lets go.
    std::this_thread::sleep_for(400ms);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fs::exists(lock) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(copy.string() + ".octmp"));
    db->close();
    EXPECT_EQ(Database::integrityVerdictOnFreshConnection(copy.string()), "ok");
    Database reopened(copy, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    EXPECT_EQ(clipCount(reopened), -1); // still the fresh, empty copy
}

TEST_F(IndexOpeningTest, PlacementFollowsTheFileSystemAndTheOverride) {
    struct Case {
        std::string what;
        fs::path root;
        bool keepOnShare;
        bool canonical;
    };
    const fs::path offline = dir / "media" / "OFF" / "clips";
    for (const auto& c : std::vector<Case>{{"local card", card / "A", false, true},
                                           {"share", nas / "A", false, false},
                                           {"share kept on the share", nas / "B", true, true},
                                           {"type unknown", offline, false, false}}) {
        SCOPED_TRACE(c.what);
        defaults->setBool("Quillon.indexOnNetworkShare", c.keepOnShare);
        auto db = IndexOpening::openIndexDatabase(c.root, context);
        ASSERT_TRUE(db);
        if (c.canonical) {
            EXPECT_EQ(db->url(), IndexLocator::canonicalIndexURL(c.root, locator.get()));
            ASSERT_TRUE(db->lease());
            EXPECT_TRUE(db->lease()->isHeld());
            EXPECT_TRUE(fs::exists(IndexLocator::lockURL(db->url())));
        } else {
            EXPECT_EQ(db->url(), IndexLocator::cacheURL(IndexLocator::key(c.root, locator.get())));
            EXPECT_FALSE(db->lease());
        }
        const fs::path lock = IndexLocator::lockURL(db->url());
        db->close();
        EXPECT_FALSE(fs::exists(lock));
    }
    EXPECT_FALSE(fs::exists(offline.parent_path())); // nothing was made on an absent volume
    EXPECT_TRUE(shown().empty());
}

TEST_F(IndexOpeningTest, ALeaseHeldElsewhereOpensTheBootDiskCopyAndSaysSo) {
    const fs::path canonical = IndexLocator::canonicalIndexURL(card, locator.get());
    const fs::path lock = IndexLocator::lockURL(canonical);
    fs::create_directories(lock.parent_path());
    const auto now = std::chrono::system_clock::now();
    struct Case {
        std::string lockBytes;
        std::string holder;
    };
    const std::vector<Case> cases{
        {IndexLeaseLockPayload{"OTHER-HOST", "Edit Bay", 42, "T", now - 60s, now}.encode(), "Edit Bay"},
        {"not a lock", "another machine"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        testing::writeBytes(lock, c.lockBytes);
        logLines.clear();
        statuses.clear();

        auto db = IndexOpening::openIndexDatabase(card / "A001", context);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->url(), IndexLocator::cacheURL(card));
        EXPECT_FALSE(db->lease());
        EXPECT_FALSE(db->isReadOnly());
        EXPECT_EQ(logged(),
                  std::vector<std::string>{"Quillon: index lease for " + canonical.string() + " is held by " +
                                           c.holder + " " + kDash + " using the machine-local cache DB"});
        EXPECT_EQ(shown(),
                  std::vector<std::string>{"Library index in use by " + c.holder + " " + kDash +
                                           " using a local snapshot; edits still sync via sidecars."});
        EXPECT_EQ(testing::readBytes(lock), c.lockBytes);
    }
}

TEST_F(IndexOpeningTest, ATakeOverIsToldThroughTheContext) {
    std::optional<std::optional<std::string>> told;
    context.leaseLost = [&](const std::optional<std::string>& holder) { told = holder; };
    auto db = IndexOpening::openIndexDatabase(card / "A001", context);
    ASSERT_TRUE(db && db->lease());
    const auto now = std::chrono::system_clock::now();
    testing::writeBytes(db->lease()->lockURL(),
                        IndexLeaseLockPayload{"OTHER-HOST", "Edit Bay", 42, "T", now, now}.encode());
    EXPECT_FALSE(db->lease()->heartbeatOnce());
    EXPECT_EQ(told, std::optional<std::optional<std::string>>(std::optional<std::string>("Edit Bay")));
    EXPECT_TRUE(db->isOpen()); // the handle stays in use
}

TEST_F(IndexOpeningTest, WithNeitherVolumeNorCopyTheIndexLivesInMemory) {
    testing::writeBytes(card / ".quillon", "a file where the index folder belongs");
    fs::create_directories(IndexLocator::cacheURL(card)); // a folder where the copy belongs
    auto db = IndexOpening::openIndexDatabase(card / "A001", context);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->isInMemory());
    EXPECT_FALSE(db->lease());
    EXPECT_EQ(logged(), std::vector<std::string>{"Quillon: no index DB could be opened for " +
                                                 (card / "A001").string() + " " + kDash +
                                                 " running on a session-only in-memory index; metadata "
                                                 "will not persist"});
    EXPECT_EQ(shown(), std::vector<std::string>{"Couldn't open a library index here " + kDash +
                                                " browsing works, but tags and ratings won't be saved "
                                                "this session."});
}

TEST_F(IndexOpeningTest, ACanonicalOpenPastItsLimitReleasesItsLeaseWhenItLands) {
    context.canonicalSeconds = 0.05; // shorter than the lease's settle time
    auto db = IndexOpening::openIndexDatabase(card / "A001", context);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->url(), IndexLocator::cacheURL(card));
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(shown().empty());
    const fs::path lock = IndexLocator::lockURL(IndexLocator::canonicalIndexURL(card, locator.get()));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        if (!fs::exists(lock) && fs::exists(lock.parent_path() / "index.db")) break;
    }
    EXPECT_TRUE(fs::exists(lock.parent_path() / "index.db")); // the late open did happen
    EXPECT_FALSE(fs::exists(lock));
}

TEST_F(IndexOpeningTest, SeveralRootsShareTheirVolumesIndexOrOneMultiRootCopy) {
    {
        auto db = IndexOpening::openIndexDatabase(std::vector<fs::path>{card / "A", card / "B"}, context);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->url(), IndexLocator::canonicalIndexURL(card, locator.get()));
        EXPECT_TRUE(db->lease());
        db->close();
    }
    const std::vector<fs::path> spread{disk / "A", card / "B"};
    auto db = IndexOpening::openIndexDatabase(spread, context);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->url(), IndexLocator::multiRootCacheURL(spread));
    EXPECT_FALSE(db->lease());
    db->close();

    // A multi-root copy that cannot be opened leaves the first root's own index.
    fs::remove(IndexLocator::multiRootCacheURL(spread));
    fs::create_directories(IndexLocator::multiRootCacheURL(spread));
    db = IndexOpening::openIndexDatabase(spread, context);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->url(), IndexLocator::canonicalIndexURL(disk, locator.get()));
    db->close();
}

TEST_F(IndexOpeningTest, TheSeedingCopyIsNotPutInPlaceOnceItsWindowClosed) {
    const fs::path canonical = IndexLocator::canonicalIndexURL(nas, locator.get());
    makeIndex(canonical, nas, 300);
    const fs::path copy = IndexLocator::cacheURL(nas);
    SeedWindow window;
    window.close();
    EXPECT_FALSE(IndexLocator::seedCacheFromCanonical(canonical, copy, &window));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.string() + ".octmp"));

    SeedWindow open;
    EXPECT_TRUE(IndexLocator::seedCacheFromCanonical(canonical, copy, &open));
    EXPECT_EQ(Database::integrityVerdictOnFreshConnection(copy.string()), "ok");
}

TEST_F(IndexOpeningTest, DiscoveryFindsIndexesAndNeverLooksBelowTheirFolder) {
    const fs::path root = disk / "tree";
    for (const auto& folder :
         {"a/.quillon", "b/.quillon", "c/d/.quillon", "a/.quillon/x/.quillon", ".quillon"})
        fs::create_directories(root / folder);
    for (const auto& file : {"a/.quillon/index.db", "c/d/.quillon/index.db", "a/.quillon/x/.quillon/index.db",
                             ".quillon/index.db"})
        testing::writeBytes(root / file, "db");

    auto found = IndexOpening::discoverQuillIndexDBs(root.string() + "/", 8);
    ASSERT_TRUE(found);
    std::sort(found->begin(), found->end());
    EXPECT_EQ(*found, (std::vector<std::string>{(root / ".quillon/index.db").string(),
                                                (root / "a/.quillon/index.db").string(),
                                                (root / "c/d/.quillon/index.db").string()}));

    for (int i = 0; i < 400; ++i)
        fs::create_directories(root / "wide" / std::to_string(i) / "deeper");
    EXPECT_EQ(IndexOpening::discoverQuillIndexDBs(root, 1e-6), std::nullopt);
}

TEST_F(IndexOpeningTest, FirstPaintCandidatesFollowPlacement) {
    const fs::path nasCanonical = IndexLocator::canonicalIndexURL(nas, locator.get());
    const fs::path cardCanonical = IndexLocator::canonicalIndexURL(card, locator.get());
    struct Case {
        std::string what;
        std::vector<fs::path> roots;
        std::optional<std::string> fsType;
        bool keepOnShare;
        std::vector<fs::path> expected;
    };
    const std::vector<Case> cases{
        {"no roots", {}, std::nullopt, false, {}},
        {"local card", {card / "A"}, std::nullopt, false, {cardCanonical, IndexLocator::cacheURL(card)}},
        {"share", {nas / "A", nas / "B"}, std::nullopt, false, {IndexLocator::cacheURL(nas), nasCanonical}},
        {"share kept on the share",
         {nas / "A"},
         std::nullopt,
         true,
         {nasCanonical, IndexLocator::cacheURL(nas)}},
        {"type given", {nas / "A"}, "ext4", false, {nasCanonical, IndexLocator::cacheURL(nas)}},
        {"two volumes",
         {nas / "A", card / "B"},
         std::nullopt,
         false,
         {IndexLocator::multiRootCacheURL({nas / "A", card / "B"})}},
    };
    for (const auto& c : cases) {
        defaults->setBool("Quillon.indexOnNetworkShare", c.keepOnShare);
        EXPECT_EQ(IndexFirstPaint::snapshotIndexCandidates(c.roots, c.fsType, *defaults, locator.get()),
                  c.expected)
            << c.what;
    }
}

TEST_F(IndexOpeningTest, TheSnapshotComesFromTheFirstCandidateWithRowsUnderTheRoots) {
    EXPECT_FALSE(IndexFirstPaint::readOnlyIndexSnapshot({card / "A"}, *defaults, locator.get()));

    makeIndex(IndexLocator::canonicalIndexURL(card, locator.get()), card / "other", 3);
    makeIndex(IndexLocator::cacheURL(card), card / "A", 5);
    const auto snapshot = IndexFirstPaint::readOnlyIndexSnapshot({card / "A"}, *defaults, locator.get());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->assets.size(), 5u);
    EXPECT_TRUE(std::all_of(snapshot->assets.begin(), snapshot->assets.end(),
                            [&](const core::MediaAsset& a) { return a.url().parent_path() == card / "A"; }));
    ASSERT_TRUE(snapshot->database);
    EXPECT_EQ(snapshot->database->url(), IndexLocator::cacheURL(card));
    EXPECT_TRUE(snapshot->database->isReadOnly());
    EXPECT_TRUE(snapshot->database->isOpen());
    EXPECT_FALSE(snapshot->database->lease());
    // Nothing was written or locked on the volume.
    EXPECT_FALSE(fs::exists(IndexLocator::lockURL(IndexLocator::canonicalIndexURL(card, locator.get()))));
}

TEST_F(IndexOpeningTest, DecorationsKeepEveryComponentThatCouldBeRead) {
    auto db = std::make_shared<Database>(dir / "deco.db", Database::Options{});
    db->runMigrations();
    DatabaseAssets(*db).upsertBatch({testing::clip("/v/a.mov"), testing::clip("/v/b.mov")},
                                    std::chrono::system_clock::now());
    db->exec("UPDATE assets SET rating = 4, log_override = 'slog3' WHERE id = '/v/a.mov'");
    db->exec("UPDATE assets SET review_flag = 1 WHERE id = '/v/b.mov'");
    db->exec(
        "INSERT INTO log_fields (asset_id, key, value, updated_at) VALUES ('/v/b.mov', 'scene', '4', 1)");
    db->exec("INSERT INTO log_detection (asset_id, is_log, confidence, black_floor, white_ceiling, flavor, "
             "detected_at) VALUES ('/v/a.mov', 1, 0.9, 0.05, 0.8, 'slog3', 1700000000)");

    const auto whole = IndexDecorationSnapshot::read(db, 3.0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->ratings,
              (std::unordered_map<core::AssetID, std::int64_t>{{core::AssetID("/v/a.mov"), 4}}));
    EXPECT_EQ(whole->flags,
              (std::unordered_map<core::AssetID, std::int64_t>{{core::AssetID("/v/b.mov"), 1}}));
    EXPECT_EQ(whole->reframes, (std::unordered_map<core::AssetID, sidecar::Reframe>{}));
    EXPECT_EQ(whole->logOverrides,
              (std::unordered_map<core::AssetID, std::string>{{core::AssetID("/v/a.mov"), "slog3"}}));
    EXPECT_EQ(whole->logDetections,
              (std::unordered_map<core::AssetID, LogDetectionRow>{
                  {core::AssetID("/v/a.mov"),
                   LogDetectionRow{true, 0.9, 0.05, 0.8, "slog3", core::unixTime(1'700'000'000)}}}));
    EXPECT_EQ(whole->logged, (std::set<core::AssetID>{core::AssetID("/v/b.mov")}));

    // One store gone: only its component is missing.
    db->exec("DROP TABLE log_detection");
    auto partial = IndexDecorationSnapshot::read(db, 3.0);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->logDetections, std::nullopt);
    auto rest = *whole;
    rest.logDetections.reset();
    EXPECT_EQ(*partial, rest);
    EXPECT_FALSE(partial->isEmpty());

    db->close();
    const auto closed = IndexDecorationSnapshot::read(db, 3.0);
    ASSERT_TRUE(closed); // a closed index answers empty rather than failing
    EXPECT_EQ(closed->ratings, (std::unordered_map<core::AssetID, std::int64_t>{}));
}

TEST_F(IndexOpeningTest, PurgingFramingNoiseTakesOnlyAnalysisTagsOfFramingWords) {
    Database db(dir / "tags.db", Database::Options{});
    db.runMigrations();
    DatabaseAssets(db).upsertBatch({testing::clip("/v/a.mov")}, std::chrono::system_clock::now());
    for (const auto& [tag, source] : std::vector<std::pair<std::string, std::string>>{{"wide", "ai"},
                                                                                      {"in motion", "ai"},
                                                                                      {"ots", "ai"},
                                                                                      {"goal", "ai"},
                                                                                      {"wide", "user"},
                                                                                      {"Closeup", "ai"}})
        db.exec("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES ('/v/a.mov', '" + tag + "', '" +
                source + "', 1)");
    EXPECT_EQ(DatabaseFrameAnalysis(db).purgeFramingNoiseTags(), 3);
    std::vector<std::string> left;
    testing::withConnection(db, [&](sqlite3* connection) {
        sqlite3_exec(
            connection, "SELECT tag || '/' || source FROM tags ORDER BY 1",
            [](void* out, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
                return 0;
            },
            &left, nullptr);
    });
    EXPECT_EQ(left, (std::vector<std::string>{"Closeup/ai", "goal/ai", "wide/user"}));
    EXPECT_EQ(DatabaseFrameAnalysis(db).purgeFramingNoiseTags(), 0);
}

TEST(IndexOpeningTexts, LeaseTakeOverAndFailureTexts) {
    EXPECT_EQ(IndexOpening::noteIndexLeaseLost("Edit Bay"),
              (IndexOpening::Notice{"Quillon: lost the library index lease to Edit Bay mid-session",
                                    "Edit Bay took over the shared library index " + kDash +
                                        " reopen the folder to avoid conflicting edits."}));
    EXPECT_EQ(IndexOpening::noteIndexLeaseLost(std::nullopt),
              (IndexOpening::Notice{"Quillon: lost the library index lease to Another machine mid-session",
                                    "Another machine took over the shared library index " + kDash +
                                        " reopen the folder to avoid conflicting edits."}));

    const auto failure = IndexOpenFailure::noDatabase("Day 1, Day 2");
    EXPECT_EQ(failure.description(), "Couldn't open a library index for Day 1, Day 2. Nothing on disk was "
                                     "changed " +
                                         kDash +
                                         " try again, or free some memory and reopen the "
                                         "folder.");
    EXPECT_EQ(failure.label(), "Day 1, Day 2");
    EXPECT_EQ(failure.kind(), IndexOpenFailure::Kind::noDatabase);
}

} // namespace
} // namespace quillon::index
