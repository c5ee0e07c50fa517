#include "index/offload/WipeManifest.h"

#include "core/platform/VolumeLocator.h"
#include "index/IndexTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace quillon::index {
namespace {

using Values = WipeManifest::ResourceValues;

IngestManifestRow row(std::string path, std::int64_t size, std::optional<std::string> hash = "ab12") {
    IngestManifestRow r;
    r.identityKey = "f00d:" + std::to_string(size);
    r.fpHash = "f00d";
    r.size = size;
    r.destinationID = "dest";
    r.destinationPath = std::move(path);
    r.fullHash = std::move(hash);
    return r;
}

TEST(WipeManifest, VolumeIdentityPrefersTheMountPoint) {
    struct Case {
        std::optional<std::string> mount;
        std::optional<std::string> uuid;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases{
        {"/media/u/A", "UUID-1", "/media/u/A"},
        {"", "UUID-1", "UUID-1"},
        {std::nullopt, "UUID-1", "UUID-1"},
        {"/media/u/A", std::nullopt, "/media/u/A"},
        {"", "", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WipeManifest::volumeID(c.mount, c.uuid), c.id)
            << c.mount.value_or("(none)") << " / " << c.uuid.value_or("(none)");
}

TEST(WipeManifest, CountsDistinctVolumesWithLiveCopies) {
    // Path -> what the file system says of it; a missing path cannot be read, "/throws" throws.
    const std::map<std::string, Values> disk{
        {"/a/1", {100, "/a", "U-A"}},
        {"/a/2", {100, "/a", "U-A"}},
        {"/b/1", {100, "/b", "U-B"}},
        {"/b/short", {99, "/b", "U-B"}},
        {"/c/1", {100, "", "U-C"}},
        {"/d/1", {100, "", ""}},
        {"/e/1", {100, std::nullopt, std::nullopt}},
        {"/f/dir", {std::nullopt, "/f", "U-F"}},
    };
    std::vector<std::string> asked;
    const WipeManifest::FileManager files = [&](const std::filesystem::path& p) -> std::optional<Values> {
        asked.push_back(p);
        if (p == "/throws") throw std::runtime_error("io");
        auto it = disk.find(p);
        if (it == disk.end()) return std::nullopt;
        return it->second;
    };
    struct Case {
        const char* what;
        std::vector<IngestManifestRow> rows;
        int count;
    };
    IngestManifestRow noPath = row("/a/1", 100);
    noPath.destinationPath.reset();
    const std::vector<Case> cases{
        {"two copies on one volume count once", {row("/a/1", 100), row("/a/2", 100)}, 1},
        {"two volumes", {row("/a/1", 100), row("/b/1", 100)}, 2},
        {"deleted copy", {row("/gone", 100)}, 0},
        {"size differs", {row("/b/short", 100)}, 0},
        {"no file size (not a file)", {row("/f/dir", 100)}, 0},
        {"empty full hash", {row("/a/1", 100, "")}, 0},
        {"no full hash", {row("/a/1", 100, std::nullopt)}, 0},
        {"no destination path", {noPath}, 0},
        {"empty mount point, identified by UUID", {row("/c/1", 100), row("/a/1", 100)}, 2},
        {"no identity at all", {row("/d/1", 100), row("/e/1", 100)}, 0},
        {"a failing read is skipped", {row("/throws", 100), row("/b/1", 100)}, 1},
        {"no rows", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WipeManifest::liveSecuringVolumeCount(c.rows, files), c.count) << c.what;
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/a/1"), 3)
        << "rows that take no part are not looked at";
}

// The real file system: a copy counts by size, and the volume is the file system that holds it,
// whichever of its mounts the path goes through.
TEST(WipeManifest, SystemFileManagerJudgesRealCopies) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "m1");
    std::filesystem::create_directories(dir / "m2");
    testing::writeBytes(dir / "m1/clip.mov", std::string(64, 'x'));
    testing::writeBytes(dir / "m2/clip.mov", std::string(64, 'x'));
    testing::writeBytes(dir / "m2/short.mov", std::string(10, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);

    // Two mounts of the one file system that holds the folder (a bind mount of part of it).
    const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    testing::writeBytes(dir / "mountinfo", "20 1 " + dev + " / " + (dir / "m1").string() +
                                               " rw - ext4 /dev/sdz1 rw\n21 1 " + dev + " /sub " +
                                               (dir / "m2").string() + " rw - ext4 /dev/sdz1 rw\n");
    core::VolumeLocator::Options options;
    options.mountInfo = dir / "mountinfo";
    options.probeDevices = false;
    options.removableRoots.clear();
    options.perUserRemovableRoots.clear();
    core::VolumeLocator locator(options);
    const auto files = WipeManifest::systemFileManager(locator);

    const auto a = files(dir / "m1/clip.mov");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->fileSize, 64);
    EXPECT_EQ(a->volumeURL, dir / "m1") << "the first of the file system's mounts in byte order";
    EXPECT_FALSE(files(dir / "m1/none.mov"));
    EXPECT_EQ(files(dir / "m2")->fileSize, std::nullopt) << "a folder has no file size";

    EXPECT_EQ(WipeManifest::liveSecuringVolumeCount(
                  {row((dir / "m1/clip.mov").string(), 64), row((dir / "m2/clip.mov").string(), 64)}, files),
              1)
        << "one file system seen through two mounts is one volume";
    EXPECT_EQ(WipeManifest::liveSecuringVolumeCount({row((dir / "m2/short.mov").string(), 64)}, files), 0);
}

TEST(WipeManifest, ContentVerificationKeepsExactMatchesInOrder) {
    std::vector<IngestManifestRow> rows{row("/1", 1, "aa"), row("/2", 1, "bb"), row("/3", 1, ""),
                                        row("/4", 1, "dd"), row("/5", 1, "ee"), row("/6", 1, "ff")};
    rows[0].cardLabel = "first";
    const std::map<std::string, std::optional<std::string>> now{
        {"/1", "aa"}, {"/2", "BB"}, {"/3", ""}, {"/4", std::nullopt}, {"/6", "ff"}};
    std::vector<std::string> calls;
    const auto kept = WipeManifest::contentVerifiedRows(rows, [&](const IngestManifestRow& r) {
        calls.push_back(*r.destinationPath);
        if (*r.destinationPath == "/5") throw std::runtime_error("unreadable");
        return now.at(*r.destinationPath);
    });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], rows[0]);
    EXPECT_EQ(kept[1], rows[5]);
    EXPECT_EQ(calls, (std::vector<std::string>{"/1", "/2", "/4", "/5", "/6"}))
        << "no call for a row without hash";
    EXPECT_TRUE(
        WipeManifest::contentVerifiedRows({}, [](const IngestManifestRow&) { return std::nullopt; }).empty());
}

} // namespace
} // namespace quillon::index
