#include "core/projects/ProjectRowStore.h"
#include "core/platform/FileIO.h"
#include "core/projects/OfflineRecovery.h"
#include "core/projects/ProjectMemberResolver.h"
#include "core/projects/ProjectPresence.h"
#include "core/projects/ProjectPresenceSummary.h"
#include "core/recyclebin/RecycleBinFileOps.h"
#include "core/platform/VolumeLocator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::TempDir;

namespace {

using Target = BucketReadPolicy::Target;

MediaAsset asset(const std::string& path, std::int64_t size = 1) {
    return MediaAsset(AssetID(path), fs::path(path), MediaKind::video, size, std::nullopt, {});
}

ProjectMember member(std::string id, std::optional<std::string> key, std::string path,
                     std::optional<std::string> pin = std::nullopt) {
    return ProjectMember(id, std::move(key), std::move(path), "i", std::nullopt, std::move(pin), false, {},
                         {});
}

ClipProject project(std::string id, std::string name, std::vector<ProjectMember> members,
                    bool deleted = false) {
    ClipProject::Init init;
    init.id = std::move(id);
    init.name = std::move(name);
    init.deleted = deleted;
    init.members = std::move(members);
    return ClipProject(std::move(init));
}

// ---- resolver -------------------------------------------------------------------------------------

TEST(ProjectMemberResolver, ContentKeyWinsOverThePath) {
    const ProjectMemberResolver::ContentKeyMap byKey{{"ks1:aa:1", AssetID("/moved/x.mov")}};
    const ProjectMemberResolver::PathMap byPath{{"/Volumes/A/clips/x.mov", AssetID("/Volumes/A/clips/x.mov")},
                                                {"/other.mov", AssetID("/other.mov")}};
    EXPECT_EQ(ProjectMemberResolver::resolve(member("m", "ks1:aa:1", "/other.mov"), byKey, byPath),
              AssetID("/moved/x.mov"));
    EXPECT_EQ(
        ProjectMemberResolver::resolve(member("m", std::nullopt, "/Volumes/A/./clips//x.mov"), byKey, byPath),
        AssetID("/Volumes/A/clips/x.mov"));
    // An unknown key falls back to the path; with no path there is nothing.
    EXPECT_EQ(ProjectMemberResolver::resolve(member("m", "ks1:zz:1", "/other.mov"), byKey, byPath),
              AssetID("/other.mov"));
    EXPECT_EQ(ProjectMemberResolver::resolve(member("m", "ks1:zz:1", ""), byKey, byPath), std::nullopt);

    SequenceItem item;
    item.assetContentKey = "ks1:aa:1";
    EXPECT_EQ(ProjectMemberResolver::resolve(item, byKey, byPath), AssetID("/moved/x.mov"));
}

TEST(ProjectMemberResolver, ProjectNamesAreDistinctAndNaturallyOrdered) {
    const ProjectMemberResolver::PathMap byPath{{"/x.mov", AssetID("/x.mov")}, {"/y.mov", AssetID("/y.mov")}};
    const std::vector<ClipProject> projects{
        project("1", "b2", {member("a", std::nullopt, "/x.mov")}),
        project("2", "B10", {member("b", std::nullopt, "/x.mov"), member("c", std::nullopt, "/x.mov")}),
        project("3", "a", {member("d", std::nullopt, "/x.mov")}),
        project("4", "a", {member("e", std::nullopt, "/x.mov")}),
        project("5", "excluder", {member("f", std::nullopt, "/y.mov", "exclude")}),
        project("6", "gone", {member("g", std::nullopt, "/y.mov")}, true),
        project("7", "solo",
                {member("h", std::nullopt, "/y.mov"), member("i", std::nullopt, "/nowhere.mov")}),
    };
    const auto names = ProjectMemberResolver::projectNamesByAsset(projects, {}, byPath);
    EXPECT_EQ(names.at(AssetID("/x.mov")), (std::vector<std::string>{"a", "b2", "B10"}));
    EXPECT_EQ(names.at(AssetID("/y.mov")), (std::vector<std::string>{"solo"}));
    EXPECT_EQ(names.size(), 2u);
}

// ---- row store ------------------------------------------------------------------------------------

TEST(ProjectRowStore, BeginKeepsRowsOfTheSameProjectAndClearsForAnother) {
    ProjectRowStore store;
    store.cover("early");
    EXPECT_TRUE(store.covered().empty());

    store.begin("p");
    store.cover("child");
    store.upsert(asset("/a.mov"), std::string("ks1:a:1"), Target::bucket(fs::path("/media/me/Card")), true);
    store.finish("p", std::chrono::system_clock::time_point{std::chrono::seconds(5)});
    EXPECT_TRUE(store.isSettled("p"));

    store.begin("p");
    EXPECT_FALSE(store.isSettled("p"));
    EXPECT_TRUE(store.owns("p"));
    EXPECT_EQ(store.rows().size(), 1u);
    EXPECT_TRUE(store.covers("child"));

    store.begin("q");
    EXPECT_TRUE(store.rows().empty());
    EXPECT_TRUE(store.rowByID().empty());
    EXPECT_TRUE(store.assetIDByContentKey().empty());
    EXPECT_TRUE(store.assetIDByPath().empty());
    EXPECT_TRUE(store.volumeByID().empty());
    EXPECT_TRUE(store.offlineIDs().empty());
    EXPECT_EQ(store.covered(), (std::unordered_set<std::string>{"q"}));
    EXPECT_EQ(store.currentProjectID(), "q");

    store.reset();
    EXPECT_EQ(store.fill(), ProjectRowStore::Fill{ProjectRowStore::Unfilled{}});
    EXPECT_EQ(store.currentProjectID(), std::nullopt);
}

TEST(ProjectRowStore, FinishOnlyForTheProjectItNames) {
    ProjectRowStore store;
    const auto t1 = std::chrono::system_clock::time_point{std::chrono::seconds(1)};
    const auto t2 = std::chrono::system_clock::time_point{std::chrono::seconds(2)};
    store.finish("p", t1);
    EXPECT_EQ(store.fill(), ProjectRowStore::Fill{ProjectRowStore::Unfilled{}});
    store.begin("p");
    store.finish("other", t1);
    EXPECT_EQ(store.fill(), ProjectRowStore::Fill{ProjectRowStore::Filling{"p"}});
    store.finish("p", t1);
    store.finish("p", t2);
    EXPECT_EQ(store.fill(), (ProjectRowStore::Fill{ProjectRowStore::Filled{"p", t2}}));
    EXPECT_FALSE(store.isSettled("other"));
}

TEST(ProjectRowStore, UpsertReplacesInPlaceAndTheFirstRowKeepsAContentKey) {
    ProjectRowStore store;
    store.upsert(asset("/a.mov", 1), std::string("ks1:k:1"), Target::primary(), false);
    store.upsert(asset("/b.mov"), std::string("ks1:k:1"), Target::primary(), false);
    store.upsert(asset("/a.mov", 99), std::string("ks1:k:1"), Target::bucket(std::nullopt), false);
    ASSERT_EQ(store.rows().size(), 2u);
    EXPECT_EQ(store.rows()[0].size(), 99);
    EXPECT_EQ(store.rowByID().at(AssetID("/a.mov")).size(), 99);
    EXPECT_EQ(store.assetIDByContentKey().at("ks1:k:1"), AssetID("/a.mov"));
    ASSERT_TRUE(store.volumeByID().contains(AssetID("/a.mov")));
    EXPECT_EQ(store.volumeByID().at(AssetID("/a.mov")), std::nullopt);
    store.upsert(asset("/a.mov", 99), std::nullopt, Target::primary(), false);
    EXPECT_FALSE(store.volumeByID().contains(AssetID("/a.mov")));
    // An empty content key records nothing.
    store.upsert(asset("/c.mov"), std::string(), Target::primary(), false);
    EXPECT_FALSE(store.contentKeyByID().contains(AssetID("/c.mov")));
}

TEST(ProjectRowStore, WithdrawRemovesOnlyEntriesPointingAtTheRow) {
    ProjectRowStore store;
    store.upsert(asset("/a.mov"), std::string("ks1:k:1"), Target::primary(), true);
    store.upsert(asset("/b.mov"), std::string("ks1:k:1"), Target::bucket(fs::path("/v")), false);
    store.upsert(asset("/c.mov"), std::string("ks1:c:1"), Target::primary(), false);

    store.withdraw(AssetID("/b.mov")); // the key's entry points at /a.mov: it stays
    EXPECT_EQ(store.assetIDByContentKey().at("ks1:k:1"), AssetID("/a.mov"));
    EXPECT_FALSE(store.assetIDByPath().contains("/b.mov"));
    EXPECT_FALSE(store.volumeByID().contains(AssetID("/b.mov")));

    store.withdraw(AssetID("/a.mov"));
    EXPECT_FALSE(store.assetIDByContentKey().contains("ks1:k:1"));
    EXPECT_FALSE(store.offlineIDs().contains(AssetID("/a.mov")));
    ASSERT_EQ(store.rows().size(), 1u);
    EXPECT_EQ(store.rows()[0].id(), AssetID("/c.mov"));
    EXPECT_TRUE(store.assetIDByPath().contains("/c.mov"));

    // Positions were rebuilt: replacing the remaining row does not touch a stale slot.
    store.upsert(asset("/c.mov", 7), std::nullopt, Target::primary(), false);
    ASSERT_EQ(store.rows().size(), 1u);
    EXPECT_EQ(store.rows()[0].size(), 7);
    store.withdraw(AssetID("/nothing"));
    EXPECT_EQ(store.rows().size(), 1u);
}

TEST(ProjectRowStore, ResolveAllCountsDistinctRowsAndUnresolvedMembers) {
    ProjectRowStore store;
    store.upsert(asset("/a.mov"), std::string("ks1:a:1"), Target::primary(), false);
    store.upsert(asset("/off.mov"), std::nullopt, Target::primary(), true);
    const std::vector<ProjectMember> members{member("1", "ks1:a:1", ""), member("2", std::nullopt, "/a.mov"),
                                             member("3", std::nullopt, "/none.mov"),
                                             member("4", std::nullopt, "/off.mov")};
    const auto all = store.resolveAll(members);
    ASSERT_EQ(all.assets.size(), 2u);
    EXPECT_EQ(all.assets[0].id(), AssetID("/a.mov"));
    EXPECT_EQ(all.assets[1].id(), AssetID("/off.mov"));
    EXPECT_EQ(all.unresolved, 1u);
    EXPECT_EQ(store.resolvedCount(members), 1u);
    EXPECT_TRUE(store.resolve(members[3]));
    EXPECT_FALSE(store.resolveLive(members[3]));
}

// ---- offline recovery -----------------------------------------------------------------------------

TEST(OfflineRecovery, RechecksMembersWithoutALiveRow) {
    ProjectRowStore store;
    store.upsert(asset("/live.mov"), std::nullopt, Target::primary(), false);
    store.upsert(asset("/off.mov"), std::nullopt, Target::primary(), true);
    const std::vector<ProjectMember> members{member("1", std::nullopt, "/live.mov"),
                                             member("2", std::nullopt, "/off.mov"),
                                             member("3", std::nullopt, "/none.mov")};
    const auto recheck = OfflineRecovery::membersNeedingRecheck(members, store);
    ASSERT_EQ(recheck.size(), 2u);
    EXPECT_EQ(recheck[0].id, "2");
    EXPECT_EQ(recheck[1].id, "3");
    EXPECT_TRUE(OfflineRecovery::hasOfflinePlaceholders(members, store));
    EXPECT_FALSE(OfflineRecovery::hasOfflinePlaceholders({members[0], members[2]}, store));
    EXPECT_FALSE(OfflineRecovery::hasOfflinePlaceholders({}, store));
}

TEST(OfflineRecovery, MarksApplyInOrderAndDeltaComparesWithBefore) {
    const AssetID a("/a"), b("/b");
    std::unordered_set<AssetID> set;
    OfflineRecovery::apply({{a, true}, {a, false}}, set);
    EXPECT_FALSE(set.contains(a));
    OfflineRecovery::apply({{a, true}, {b, true}, {b, false}}, set);
    EXPECT_EQ(set, (std::unordered_set<AssetID>{a}));

    const std::vector<OfflineRecovery::Mark> marks{{a, true}, {b, false}};
    const auto d = OfflineRecovery::delta(marks, {b});
    EXPECT_EQ(d.wentOffline, (std::unordered_set<AssetID>{a}));
    EXPECT_EQ(d.cameBackOnline, (std::unordered_set<AssetID>{b}));
    EXPECT_TRUE(OfflineRecovery::delta(marks, {a}).isEmpty());
}

// ---- presence -------------------------------------------------------------------------------------

TEST(ProjectPresence, ClassifyAndTally) {
    EXPECT_EQ(ProjectPresence::classify(false, true), BinPresence::volumeOffline);
    EXPECT_EQ(ProjectPresence::classify(true, std::nullopt), BinPresence::unknown);
    EXPECT_EQ(ProjectPresence::classify(true, true), BinPresence::present);
    EXPECT_EQ(ProjectPresence::classify(true, false), BinPresence::missing);

    const std::vector<BinPresence> seen{BinPresence::present, BinPresence::purged,
                                        BinPresence::missing, BinPresence::volumeOffline,
                                        BinPresence::unknown, BinPresence::unknown};
    const auto s = ProjectPresenceSummary::tally(seen);
    EXPECT_EQ(s, (ProjectPresenceSummary{1, 2, 1, 2}));
    EXPECT_EQ(s.total(), 6);
    EXPECT_EQ(s.unreachable(), 5);
    EXPECT_EQ(s.headerLabel(), "1 on a drive that isn't connected \u00B7 2 didn't answer \u00B7 2 missing");
    EXPECT_EQ((ProjectPresenceSummary{3, 1, 3, 0}).headerLabel(),
              "3 on a drive that isn't connected \u00B7 1 missing");
    EXPECT_EQ((ProjectPresenceSummary{4, 0, 0, 0}).headerLabel(), "");
    EXPECT_EQ((ProjectPresenceSummary{0, 0, 0, 2}).headerLabel(), "2 didn't answer");
}

class PresenceProbe : public ::testing::Test {
protected:
    void SetUp() override {
        atomicWriteFile(dir / "mountinfo", "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                                           "30 1 8:17 / /media/me/Card rw - exfat /dev/sdb1 rw\n");
        VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.sysBlock = dir / "block";
        options.devDisk = dir / "disk";
        options.probeDevices = false;
        volumes = std::make_unique<VolumeLocator>(options);
    }
    TempDir dir;
    std::unique_ptr<VolumeLocator> volumes;
};

TEST_F(PresenceProbe, ProbesTheFileUnderATimeLimit) {
    atomicWriteFile(dir / "clip.mov", "x");
    EXPECT_EQ(ProjectPresence::bounded((dir / "clip.mov").string(), 5, *volumes), BinPresence::present);
    EXPECT_EQ(ProjectPresence::bounded((dir / "gone.mov").string(), 5, *volumes), BinPresence::missing);
    EXPECT_EQ(ProjectPresence::bounded((dir / "clip.mov/inner").string(), 5, *volumes), BinPresence::missing);
    // A card that is not in the mount table: its volume is offline, the path is never touched.
    EXPECT_EQ(ProjectPresence::bounded("/media/me/Away/clip.mov", 5, *volumes), BinPresence::volumeOffline);
    EXPECT_EQ(ProjectPresence::bounded("", 5, *volumes), BinPresence::unknown);
    // No time to wait gives no answer.
    EXPECT_EQ(ProjectPresence::bounded((dir / "clip.mov").string(), 0, *volumes), BinPresence::unknown);
    EXPECT_EQ(ProjectPresence::bounded((dir / "clip.mov").string(), -1, *volumes), BinPresence::unknown);
    // A purged entry is never probed.
    EXPECT_EQ(RecycleBinFileOps::boundedPresence("/media/me/Away/x", BinTier::purged, 5, *volumes),
              BinPresence::purged);
    EXPECT_FALSE(RecycleBinFileOps::volumeIsMounted("/media/me/Away/x", *volumes));
    EXPECT_TRUE(RecycleBinFileOps::volumeIsMounted("/media/me/Card/x", *volumes));
}

} // namespace
