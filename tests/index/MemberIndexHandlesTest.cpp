#include "index/routing/MemberIndexHandles.h"

#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/routing/IndexLocator.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "support/Latch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Two volumes in a mount table of our own: a local drive ("vol", ext4) and a share ("nas", nfs4), both
// folders of a temporary folder; the user's cache folder lies there too.
class MemberHandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(vol / ".quillon");
        fs::create_directories(nas / ".quillon");
        writeTable(true, "ext4");
        core::VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.probeDevices = false;
        options.sysBlock = dir / "sys";
        options.devDisk = dir / "dev";
        options.pollInterval = std::chrono::hours(1);
        locator = std::make_unique<core::VolumeLocator>(options);
        handles = makeHandles();
    }

    void writeTable(bool withVol, const std::string& volType) {
        std::string table = "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "30 20 0:50 / " + nas.string() + " rw,relatime shared:2 - nfs4 nas:/export rw\n";
        if (withVol) table += "31 20 8:17 / " + vol.string() + " rw,relatime shared:3 - " + volType + " /dev/sdb1 rw\n";
        testing::writeBytes(dir / "mountinfo", table);
    }

    std::unique_ptr<MemberIndexHandles> makeHandles() {
        MemberIndexHandles::Options options;
        options.locator = locator.get();
        options.defaults = defaults.get();
        options.breadcrumb = [this](const std::string& line, std::chrono::system_clock::time_point) {
            breadcrumbs.push_back(line);
        };
        options.openIndexDatabase = [this](const fs::path& root) -> std::shared_ptr<Database> {
            ++opens;
            if (opener) return opener(root);
            return std::make_shared<Database>(IndexLocator::canonicalIndexURL(root, locator.get()), Database::Options{});
        };
        return std::make_unique<MemberIndexHandles>(options);
    }

    // An index file of this application holding one clip.
    static void makeIndex(const fs::path& file) {
        fs::create_directories(file.parent_path());
        Database db(file, Database::Options{});
        db.runMigrations();
        DatabaseAssets(db).upsert(testing::clip("/clip.mov"), std::chrono::system_clock::now());
    }
    // A SQLite file that is not an index of this application.
    static void makeForeignFile(const fs::path& file) {
        Database db(file, Database::Options{});
        db.exec("CREATE TABLE other (x)");
    }

    TempDir dir;
    test::ScopedXdg xdg{dir / "xdg"};
    const fs::path vol = dir / "vol";
    const fs::path nas = dir / "nas";
    std::unique_ptr<core::VolumeLocator> locator;
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    std::vector<std::string> breadcrumbs;
    std::atomic<int> opens{0};
    std::function<std::shared_ptr<Database>(const fs::path&)> opener;
    std::unique_ptr<MemberIndexHandles> handles;
};

TEST_F(MemberHandlesTest, VolumeKeyIsTheStandardizedPathOrSlash) {
    EXPECT_EQ(MemberIndexHandles::volumeKey(std::nullopt), "/");
    EXPECT_EQ(MemberIndexHandles::volumeKey(fs::path("/media/u/CARD/")), "/media/u/CARD");
    EXPECT_EQ(MemberIndexHandles::volumeKey(fs::path("/media/u/./CARD")), "/media/u/CARD");
}

TEST_F(MemberHandlesTest, CanonicalReadHandleIsReadOnlyHeldAndNeverEvicted) {
    makeIndex(vol / ".quillon" / "index.db");
    const auto first = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(first && first->db);
    EXPECT_FALSE(first->side);
    EXPECT_TRUE(first->db->isReadOnly());
    EXPECT_EQ(first->db->url(), vol / ".quillon" / "index.db");
    EXPECT_EQ(first->db->lease(), nullptr);
    for (int i = 0; i < 5; ++i)
        handles->noteMemberIndexReadOutcome(vol, false);
    const auto again = handles->openMemberLookupIndex(vol / "", nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->db, first->db) << "reads on a canonical handle never count toward eviction";
    EXPECT_TRUE(breadcrumbs.empty());
}

// The canonical file exists but is not an index of this application.
TEST_F(MemberHandlesTest, ForeignCanonicalFileFallsBackToTheBootDiskCopyWhenThereIsOne) {
    makeForeignFile(vol / ".quillon" / "index.db");
    EXPECT_FALSE(handles->openMemberLookupIndex(vol, nullptr)) << "no copy: no handle";

    const fs::path copy = IndexLocator::cacheURL(vol);
    makeIndex(copy);
    const auto parked = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(parked);
    EXPECT_EQ(parked->db->url(), copy);
    EXPECT_TRUE(parked->db->isReadOnly());
}

TEST_F(MemberHandlesTest, ParkedHandleIsEvictedAfterThreeEmptyReadsInARow) {
    makeIndex(IndexLocator::cacheURL(vol));
    auto parked = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(parked);
    std::weak_ptr<Database> parkedHandle = parked->db;

    // Two empty reads, then one that answers: the streak starts again.
    handles->noteMemberIndexReadOutcome(vol, false);
    handles->noteMemberIndexReadOutcome(vol, false);
    handles->noteMemberIndexReadOutcome(vol, true);
    handles->noteMemberIndexReadOutcome(vol, false);
    handles->noteMemberIndexReadOutcome(vol, false);
    EXPECT_EQ(handles->openMemberLookupIndex(vol, nullptr)->db, parked->db);
    EXPECT_TRUE(breadcrumbs.empty());

    handles->noteMemberIndexReadOutcome(vol, false);
    ASSERT_EQ(breadcrumbs.size(), 1u);
    EXPECT_EQ(breadcrumbs[0], "member index — evicted " + vol.string() +
                                  "'s parked cache-fallback handle after 3 consecutive empty reads; "
                                  "the next lookup retries the canonical");
    // The canonical index has become usable meanwhile: the next lookup takes it.
    makeIndex(vol / ".quillon" / "index.db");
    const auto canonical = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(canonical);
    EXPECT_EQ(canonical->db->url(), vol / ".quillon" / "index.db");
    handles->noteMemberIndexReadOutcome(vol, false);
    EXPECT_EQ(breadcrumbs.size(), 1u);

    EXPECT_FALSE(parkedHandle.expired()) << "still ours";
    parked.reset();
    EXPECT_TRUE(parkedHandle.expired()) << "closed once its last owner let go";
}

TEST_F(MemberHandlesTest, AShareReadsItsBootDiskCopyUnlessTheUserKeepsIndexesOnTheShare) {
    makeIndex(nas / ".quillon" / "index.db");
    EXPECT_FALSE(handles->openMemberLookupIndex(nas, nullptr)) << "the share's own index is never tried";
    makeIndex(IndexLocator::cacheURL(nas));
    const auto copy = handles->openMemberLookupIndex(nas, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->db->url(), IndexLocator::cacheURL(nas));

    defaults->setBool("Quillon.indexOnNetworkShare", true);
    auto onShare = makeHandles();
    const auto canonical = onShare->openMemberLookupIndex(nas, nullptr);
    ASSERT_TRUE(canonical);
    EXPECT_EQ(canonical->db->url(), nas / ".quillon" / "index.db");
}

TEST_F(MemberHandlesTest, ThePrimaryServesAVolumeWhoseIndexItIs) {
    makeIndex(vol / ".quillon" / "index.db");
    makeIndex(IndexLocator::cacheURL(vol));
    makeIndex(IndexLocator::cacheURL("/"));
    auto copyPrimary = std::make_shared<Database>(IndexLocator::cacheURL(vol), Database::Options{});
    auto canonicalPrimary = std::make_shared<Database>(vol / ".quillon" / "index.db", Database::Options{});
    auto otherPrimary = std::make_shared<Database>(IndexLocator::cacheURL(nas), Database::Options{});

    EXPECT_FALSE(handles->primaryIsIndex(vol, nullptr));
    EXPECT_TRUE(handles->primaryIsIndex(vol, canonicalPrimary));
    EXPECT_TRUE(handles->primaryIsIndex(vol, copyPrimary));
    EXPECT_TRUE(handles->primaryIsIndex(vol, copyPrimary)) << "memoised answer";
    EXPECT_FALSE(handles->primaryIsIndex(vol, otherPrimary));
    EXPECT_FALSE(handles->primaryIsIndex(std::nullopt, copyPrimary));

    const auto lookup = handles->openMemberLookupIndex(vol, copyPrimary);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->db, copyPrimary);
    // No member handle was opened: without the primary the volume's own index is opened now.
    const auto member = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->db->url(), vol / ".quillon" / "index.db");
}

TEST_F(MemberHandlesTest, NoVolumeMeansTheBootVolumesCopy) {
    EXPECT_FALSE(handles->openMemberLookupIndex(std::nullopt, nullptr));
    makeIndex(IndexLocator::cacheURL("/"));
    const auto boot = handles->openMemberLookupIndex(std::nullopt, nullptr);
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->db->url(), IndexLocator::cacheURL("/"));
    // Keyed "/": a parked handle like any other.
    for (int i = 0; i < 3; ++i)
        handles->noteMemberIndexReadOutcome(std::nullopt, false);
    ASSERT_EQ(breadcrumbs.size(), 1u);
    EXPECT_NE(breadcrumbs[0].find("evicted /'s parked"), std::string::npos);
}

TEST_F(MemberHandlesTest, ConcurrentWriteOpensShareOneMigratedHandleThatReadsUseToo) {
    test::Latch gate;
    opener = [&](const fs::path& root) {
        gate.wait();
        return std::make_shared<Database>(IndexLocator::canonicalIndexURL(root, locator.get()), Database::Options{});
    };
    std::shared_ptr<Database> a, b;
    std::thread first([&] { a = handles->openMemberWriteIndex(vol); });
    std::thread second([&] { b = handles->openMemberWriteIndex(vol); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.open();
    first.join();
    second.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(opens.load(), 1);
    EXPECT_TRUE(a->tableExists("assets")) << "migrated";
    EXPECT_EQ(handles->openMemberWriteIndex(vol), a);
    const auto read = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->db, a);
    EXPECT_EQ(opens.load(), 1);
}

TEST_F(MemberHandlesTest, UnusableWriteOpensGiveNoHandleAndCloseWhatOpened) {
    std::shared_ptr<Database> given;
    const fs::path file = vol / ".quillon" / "index.db";
    makeIndex(file);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Database>()> make;
    };
    const std::vector<Case> cases = {
        {"read-only", [&] { return std::make_shared<Database>(file, Database::Options{.walCheckpointOnOpen = false, .readOnly = true}); }},
        {"in memory", [] { return Database::inMemory(); }},
        {"nothing", [] { return std::shared_ptr<Database>(); }},
        {"throws", []() -> std::shared_ptr<Database> { throw DatabaseError::openFailed(14, "no"); }},
    };
    for (const auto& c : cases) {
        opener = [&](const fs::path&) { return given = c.make(); };
        EXPECT_EQ(handles->openMemberWriteIndex(vol), nullptr) << c.name;
        if (given) {
            EXPECT_FALSE(given->isOpen()) << c.name;
        }
        given.reset();
    }
    EXPECT_EQ(opens.load(), 4) << "a failed open is not remembered";
}

TEST_F(MemberHandlesTest, ReleaseDropsEveryHandleAndAnOpenInFlightIsNotKept) {
    makeIndex(IndexLocator::cacheURL(vol));
    std::weak_ptr<Database> read = handles->openMemberLookupIndex(vol, nullptr)->db;
    std::weak_ptr<Database> write = handles->openMemberWriteIndex(nas);
    ASSERT_FALSE(read.expired());
    ASSERT_FALSE(write.expired());
    handles->releaseMemberWriteIndexes();
    EXPECT_TRUE(read.expired());
    EXPECT_TRUE(write.expired());

    test::Latch entered, gate;
    opener = [&](const fs::path& root) {
        entered.open();
        gate.wait();
        return std::make_shared<Database>(IndexLocator::canonicalIndexURL(root, locator.get()), Database::Options{});
    };
    std::shared_ptr<Database> late;
    std::thread writer([&] { late = handles->openMemberWriteIndex(vol); });
    entered.wait();
    handles->releaseMemberWriteIndexes();
    gate.open();
    writer.join();
    ASSERT_TRUE(late) << "the caller still gets its handle";
    std::weak_ptr<Database> lateHandle = late;
    late.reset();
    EXPECT_TRUE(lateHandle.expired()) << "not kept past the release";
    const int before = opens.load();
    opener = nullptr;
    EXPECT_TRUE(handles->openMemberWriteIndex(vol));
    EXPECT_EQ(opens.load(), before + 1);
}

// The volume leaves the mount table and comes back as another file-system type.
TEST_F(MemberHandlesTest, AnUnmountDrainsTheVolumeAndItsTypeIsReadAfresh) {
    makeIndex(vol / ".quillon" / "index.db");
    makeIndex(IndexLocator::cacheURL(vol));
    auto copyPrimary = std::make_shared<Database>(IndexLocator::cacheURL(vol), Database::Options{});
    handles->startMemberHandleUnmountWatch();
    handles->startMemberHandleUnmountWatch();
    EXPECT_TRUE(handles->primaryIsIndex(vol, copyPrimary));
    std::weak_ptr<Database> read = handles->openMemberLookupIndex(vol, nullptr)->db;
    std::weak_ptr<Database> write = handles->openMemberWriteIndex(vol);
    std::weak_ptr<Database> other = handles->openMemberWriteIndex(nas);
    ASSERT_EQ(read.lock()->url(), vol / ".quillon" / "index.db");

    writeTable(false, "ext4");
    locator->refresh();
    EXPECT_TRUE(read.expired());
    EXPECT_TRUE(write.expired());
    EXPECT_FALSE(other.expired()) << "other volumes keep theirs";
    EXPECT_FALSE(handles->primaryIsIndex(vol, copyPrimary)) << "its memo entry is gone";

    writeTable(true, "nfs4");
    locator->refresh();
    const auto again = handles->openMemberLookupIndex(vol, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->db->url(), IndexLocator::cacheURL(vol)) << "now a share: the copy";
}

TEST_F(MemberHandlesTest, DrainForgetsTheVolumesMemoEntries) {
    makeIndex(IndexLocator::cacheURL(vol));
    auto copyPrimary = std::make_shared<Database>(IndexLocator::cacheURL(vol), Database::Options{});
    EXPECT_TRUE(handles->primaryIsIndex(vol, copyPrimary));
    // Unmounted with nobody watching: the folder now lies on the boot volume, whose copy is another file.
    writeTable(false, "ext4");
    locator->refresh();
    EXPECT_TRUE(handles->primaryIsIndex(vol, copyPrimary)) << "memoised";
    handles->drainMemberIndexHandles(vol / "");
    EXPECT_FALSE(handles->primaryIsIndex(vol, copyPrimary)) << "asked afresh";
}

} // namespace
} // namespace quillon::index
