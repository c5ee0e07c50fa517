#include "core/projects/ProjectTree.h"
#include "core/library/BucketReadPolicy.h"
#include "core/platform/FileIO.h"
#include "core/library/IndexWriteRouting.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/projects/OfflineMemberPlaceholder.h"
#include "core/projects/ProjectRecall.h"
#include "core/platform/VolumeLocator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;
using quillon::test::TempDir;

namespace {

ClipProject project(std::string id, std::optional<std::string> parent = std::nullopt, bool deleted = false) {
    ClipProject::Init init;
    init.id = id;
    init.name = "name-" + id;
    init.deleted = deleted;
    init.parentID = std::move(parent);
    return ClipProject(std::move(init));
}

std::vector<std::string> ids(const std::vector<ClipProject>& projects) {
    std::vector<std::string> out;
    for (const auto& p : projects)
        out.push_back(p.id);
    return out;
}

ProjectMember member(std::string id, std::string path, std::optional<std::string> key = std::nullopt,
                     bool deleted = false) {
    return ProjectMember(id, std::move(key), std::move(path), "i", std::nullopt, std::nullopt, deleted, {},
                         {});
}

// ---- the parent and child relation ---------------------------------------------------------------

TEST(ProjectTree, ChildrenMatchTheLowerCasedIdAndSkipDeleted) {
    const std::vector<ClipProject> list{project("p"), project("c1", "p"), project("c2", "P"),
                                        project("c3", "p", true), project("x", "q")};
    EXPECT_EQ(ids(ProjectTree::children("P", list)), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(ProjectTree::orphanedChildIDs("p", list), (std::vector<std::string>{"c1", "c2"}));
}

TEST(ProjectTree, TopLevelKeepsOrphansAndLeavesCyclesOut) {
    const std::vector<ClipProject> list{
        project("a"),         project("b", "a"),       project("gone", std::nullopt, true),
        project("o", "gone"), project("m", "missing"), project("x", "y"),
        project("y", "x")};
    EXPECT_EQ(ids(ProjectTree::topLevel(list)), (std::vector<std::string>{"a", "o", "m"}));
}

TEST(ProjectTree, DescendantsEndOnCycles) {
    const std::vector<ClipProject> list{project("a", "c"), project("b", "a"), project("c", "b"),
                                        project("d", "c"), project("e", "d", true)};
    const auto family = ProjectTree::idAndDescendants("A", list);
    EXPECT_EQ(family, (std::unordered_set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(ProjectTree::idAndDescendants("Nobody", list), (std::unordered_set<std::string>{"nobody"}));
}

TEST(ProjectTree, CastOwnerIsTheTopMostLiveAncestor) {
    const std::vector<ClipProject> list{project("root"),          project("mid", "root"),
                                        project("leaf", "mid"),   project("dead", std::nullopt, true),
                                        project("under", "dead"), project("a", "b"),
                                        project("b", "a")};
    EXPECT_EQ(ProjectTree::castOwningProject("root", list)->id, "root");
    EXPECT_EQ(ProjectTree::castOwningProject("LEAF", list)->id, "root");
    EXPECT_EQ(ProjectTree::castOwningProject("under", list)->id, "under");
    EXPECT_FALSE(ProjectTree::castOwningProject("dead", list));
    EXPECT_FALSE(ProjectTree::castOwningProject("nobody", list));
    // A cycle A -> B -> A started at A ends at B.
    EXPECT_EQ(ProjectTree::castOwningProject("a", list)->id, "b");
}

TEST(ProjectTree, PaletteOwnerIsTheNearestWithAPalette) {
    LogSelectorProfile palette;
    palette.id = "palette";
    auto root = project("root");
    root.palette = palette;
    auto mid = project("mid", "root");
    auto leaf = project("leaf", "mid");
    const std::vector<ClipProject> list{root, mid, leaf, project("lonely")};
    EXPECT_EQ(ProjectTree::paletteOwningProject("leaf", list)->id, "root");
    EXPECT_EQ(ProjectTree::paletteOwningProject("root", list)->id, "root");
    EXPECT_FALSE(ProjectTree::paletteOwningProject("lonely", list));

    auto own = leaf;
    own.palette = palette;
    EXPECT_EQ(ProjectTree::paletteOwningProject("leaf", {root, mid, own})->id, "leaf");
    // A cycle without a palette ends without one.
    EXPECT_FALSE(ProjectTree::paletteOwningProject("a", {project("a", "b"), project("b", "a")}));
}

TEST(ProjectTree, SmartBinScopeAndHitRestriction) {
    auto top = project("top");
    top.smartQuery = "q";
    auto nested = project("n", "top");
    nested.smartQuery = "q";
    EXPECT_FALSE(ProjectTree::evaluatesWithinParent(top));
    EXPECT_TRUE(ProjectTree::evaluatesWithinParent(nested));
    nested.smartScopeWholeLibrary = false;
    EXPECT_TRUE(ProjectTree::evaluatesWithinParent(nested));
    nested.smartScopeWholeLibrary = true;
    EXPECT_FALSE(ProjectTree::evaluatesWithinParent(nested));

    const std::vector<AssetID> hits{AssetID("/a"), AssetID("/b"), AssetID("/a"), AssetID("/c")};
    EXPECT_EQ(ProjectTree::restrictToParent(hits, std::nullopt), hits);
    EXPECT_EQ(ProjectTree::restrictToParent(hits, std::unordered_set<AssetID>{AssetID("/a"), AssetID("/c")}),
              (std::vector<AssetID>{AssetID("/a"), AssetID("/a"), AssetID("/c")}));
    EXPECT_TRUE(ProjectTree::restrictToParent({}, std::unordered_set<AssetID>{AssetID("/a")}).empty());
}

// ---- recall over a mount table --------------------------------------------------------------------

// A mount table with the start-up disk, memory file systems, a card under the removable-media folder,
// a second internal disk and a network share.
class RecallVolumes : public ::testing::Test {
protected:
    void SetUp() override {
        atomicWriteFile(dir / "mountinfo", "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                                           "23 1 0:23 / /tmp rw - tmpfs tmpfs rw\n"
                                           "24 1 0:24 / /run rw - tmpfs tmpfs rw\n"
                                           "30 1 8:17 / /media/me/Card rw - exfat /dev/sdb1 rw\n"
                                           "31 1 8:33 / /data rw - ext4 /dev/sdc1 rw\n"
                                           "40 1 0:50 / /net/nfs rw - nfs4 server:/export rw\n");
        VolumeLocator::Options options;
        options.mountInfo = dir / "mountinfo";
        options.sysBlock = dir / "block";
        options.devDisk = dir / "disk";
        options.probeDevices = false;
        volumes = std::make_unique<VolumeLocator>(options);
    }

    std::optional<std::string> root(std::string_view path) {
        auto r = ProjectRecall::volumeRoot(path, *volumes);
        if (!r) return std::nullopt;
        return r->string();
    }

    std::vector<std::string> roots(const std::vector<ProjectMember>& members,
                                   std::optional<fs::path> origin = {},
                                   const std::vector<fs::path>& loaded = {}) {
        std::vector<std::string> out;
        for (const auto& p : ProjectRecall::rootsToLoad(members, origin, loaded, *volumes))
            out.push_back(p.string());
        return out;
    }

    TempDir dir;
    std::unique_ptr<VolumeLocator> volumes;
};

TEST_F(RecallVolumes, VolumeRootOfPaths) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/media/me/Card/A001/clip.mov", "/media/me/Card"},
        {"/media/me/Card", "/media/me/Card"},
        {"/media/me/Card/../Other/x", "/media/me/Other"}, // a card that is away still has a root
        {"/run/media/me/Stick/x.mov", "/run/media/me/Stick"},
        {"/mnt/usb/x.mov", "/mnt/usb"},
        {"/data/shoot/x.mov", "/data"},
        {"/net/nfs/a/b.mov", "/net/nfs"},
        {"/media/me", std::nullopt},
        {"/media", std::nullopt},
        {"/home/me/x.mov", std::nullopt},
        {"/tmp/x.mov", std::nullopt}, // memory file systems are not volumes
        {"/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(root(path), expected) << path;
}

TEST(ProjectRecall, CoverageGoesBothWays) {
    EXPECT_TRUE(ProjectRecall::isCovered("/media/me/A/x", {"/media/me/A"}));
    EXPECT_TRUE(ProjectRecall::isCovered("/media/me/A/x", {"/media/me/A/x/y"}));
    EXPECT_TRUE(ProjectRecall::isCovered("/media/me/A/x/", {"/other", "/media/me/A/./x"}));
    EXPECT_FALSE(ProjectRecall::isCovered("/media/me/A/xy", {"/media/me/A/x"}));
    EXPECT_FALSE(ProjectRecall::isCovered("/a", {}));
}

TEST_F(RecallVolumes, RootsToLoadSkipWholeVolumesAndCoveredFolders) {
    // An origin inside a loaded folder is not added.
    EXPECT_TRUE(roots({}, fs::path("/media/me/Card/Day1"), {"/media/me/Card"}).empty());
    EXPECT_EQ(roots({}, fs::path("/media/me/Card/Day1/"), {"/home"}),
              (std::vector<std::string>{"/media/me/Card/Day1"}));

    const std::vector<ProjectMember> members{
        member("1", "/media/me/Card/clip.mov"),              // a file at a volume's top: no folder
        member("2", "/media/me/clip.mov"),                   // the folder of volumes: never
        member("3", "/clip.mov"),                            // the root: never
        member("4", "/media/me/Card/A/x.mov"),               //
        member("5", "/media/me/Card/A/y.mov"),               // the same folder once
        member("6", ""),                                     // no path
        member("7", "/home/me/B/z.mov", std::nullopt, true), // deleted
        member("8", "/home/me/B/c/z.mov"),
        member("9", "/home/me/B/w.mov"), // contains the folder chosen before: covered
    };
    EXPECT_EQ(roots(members), (std::vector<std::string>{"/media/me/Card/A", "/home/me/B/c"}));
}

TEST_F(RecallVolumes, RootsToLoadStopAtTwelveMemberFolders) {
    std::vector<ProjectMember> members;
    for (int i = 0; i < 20; ++i)
        members.push_back(member(std::to_string(i), "/media/me/Card/f" + std::to_string(i) + "/x.mov"));
    const auto chosen = roots(members, fs::path("/home/me/origin"));
    ASSERT_EQ(chosen.size(), 13u);
    EXPECT_EQ(chosen.front(), "/home/me/origin");
    EXPECT_EQ(chosen.back(), "/media/me/Card/f11");
}

TEST_F(RecallVolumes, GroupsUnresolvedMembersByVolume) {
    const std::vector<ProjectMember> members{member("1", "/media/me/Card/a.mov"),
                                             member("2", "/home/me/b.mov"),
                                             member("3", "", std::string("ks1:0123456789abcdef:10")),
                                             member("4", ""), // no path, no key: skipped
                                             member("5", "/media/me/Card/c.mov"),
                                             member("6", "/media/me/Other/d.mov"),
                                             member("7", "/media/me/Card/e.mov", std::nullopt, true)};
    const auto groups = ProjectRecall::groupUnresolvedByVolume(members, *volumes);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].volume, fs::path("/media/me/Card"));
    EXPECT_EQ(groups[0].members.size(), 2u);
    EXPECT_EQ(groups[0].members[1].id, "5");
    EXPECT_EQ(groups[1].volume, std::nullopt);
    ASSERT_EQ(groups[1].members.size(), 2u);
    EXPECT_EQ(groups[1].members[0].id, "2");
    EXPECT_EQ(groups[1].members[1].id, "3");
    EXPECT_EQ(groups[2].volume, fs::path("/media/me/Other"));
}

TEST_F(RecallVolumes, SafeOriginShapes) {
    const std::pair<const char*, bool> cases[] = {{"/", false},
                                                  {"/media", false},
                                                  {"/media/me", false},
                                                  {"/mnt", false},
                                                  {"/media/me/Card", false},
                                                  {"/media/me/Card/", false},
                                                  {"/data", false},
                                                  {"/media/me/Card/Day1", true},
                                                  {"/home/me/Movies", true},
                                                  {"/data/shoot", true}};
    for (const auto& [folder, safe] : cases)
        EXPECT_EQ(ProjectRecall::isSafeOriginShape(folder, *volumes), safe) << folder;
}

TEST_F(RecallVolumes, ClampedOriginPrefersTheFolderHoldingMostMembers) {
    EXPECT_FALSE(ProjectRecall::clampedOrigin({member("1", ""), member("2", "")}, *volumes));
    const std::vector<ProjectMember> members{
        member("1", "/media/me/Card/A/1.mov"), member("2", "/media/me/Card/B/2.mov"),
        member("3", "/media/me/Card/B/3.mov"), member("4", "/media/me/Card/B/sub/4.mov"),
        member("5", "/media/me/Card/B/5.mov")};
    EXPECT_EQ(ProjectRecall::clampedOrigin(members, *volumes), fs::path("/media/me/Card/B"));
    // On a tie the earlier folder wins.
    EXPECT_EQ(ProjectRecall::clampedOrigin({member("1", "/home/me/X/1.mov"), member("2", "/home/me/Y/2.mov")},
                                           *volumes),
              fs::path("/home/me/X"));
}

// ---- placeholders and routing ---------------------------------------------------------------------

TEST(OfflineMemberPlaceholder, BuildsARecordFromThePathAndKey) {
    const auto asset =
        OfflineMemberPlaceholder::asset(std::string("ks1:0123456789abcdef:1048576"), "/x/./y//clip.mov");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->id().rawValue(), "/x/y/clip.mov");
    EXPECT_EQ(asset->url(), fs::path("/x/y/clip.mov"));
    EXPECT_EQ(asset->kind(), MediaKind::video);
    EXPECT_EQ(asset->size(), 1048576);
    EXPECT_FALSE(asset->createdAt());
    EXPECT_EQ(asset->modifiedAt().time_since_epoch().count(), 0);

    EXPECT_EQ(OfflineMemberPlaceholder::asset(std::nullopt, "/x/clip.mov")->size(), 0);
    EXPECT_FALSE(OfflineMemberPlaceholder::asset(std::nullopt, "/x/notes.txt"));
    EXPECT_FALSE(OfflineMemberPlaceholder::asset(std::nullopt, "/x/clip.xmp"));
    EXPECT_FALSE(OfflineMemberPlaceholder::asset(std::nullopt, ""));
}

TEST(OfflineMemberPlaceholder, SizeIsTheDecimalAfterTheLastColon) {
    const std::pair<std::optional<std::string>, std::optional<std::int64_t>> cases[] = {
        {std::nullopt, std::nullopt},
        {"ks1:abc:42", 42},
        {"ks1:abc:+7", 7},
        {"ks1:abc:-7", -7},
        {"ks1:abc:", std::nullopt},
        {"no colon", std::nullopt},
        {"ks1:abc:4x", std::nullopt},
        {"ks1:abc: 4", std::nullopt},
        {"ks1:abc:+", std::nullopt},
        {"ks1:abc:9223372036854775807", INT64_MAX},
        {"ks1:abc:9223372036854775808", std::nullopt},
        {"ks1:abc:-9223372036854775808", INT64_MIN},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(OfflineMemberPlaceholder::size(key), expected) << key.value_or("<none>");
}

TEST(ReadAndWriteRouting, FollowTheRecordedVolumeAndThePrimaryIndex) {
    BucketReadPolicy::RecordedVolumes recorded{{AssetID("/a"), fs::path("/media/me/Card")},
                                               {AssetID("/b"), std::nullopt}};
    EXPECT_EQ(BucketReadPolicy::target(AssetID("/a"), recorded),
              BucketReadPolicy::Target::bucket(fs::path("/media/me/Card")));
    EXPECT_EQ(BucketReadPolicy::target(AssetID("/b"), recorded),
              BucketReadPolicy::Target::bucket(std::nullopt));
    EXPECT_EQ(BucketReadPolicy::target(AssetID("/c"), recorded), BucketReadPolicy::Target::primary());

    EXPECT_EQ(IndexWriteRouting::decide(true, false), IndexWriteRouting::Handle::primary);
    EXPECT_EQ(IndexWriteRouting::decide(true, true), IndexWriteRouting::Handle::memberVolume);
    EXPECT_EQ(IndexWriteRouting::decide(false, false), IndexWriteRouting::Handle::memberVolume);
    EXPECT_EQ(IndexWriteRouting::decide(false, true), IndexWriteRouting::Handle::memberVolume);
}

} // namespace
