#include "core/recyclebin/BinActionReadiness.h"
#include "core/recyclebin/BinIdentity.h"
#include "core/recyclebin/BinItem.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillon;
using core::BinActionReadiness;
using Kind = core::BinActionReadiness::Kind;

namespace {

const std::string kDash = "\xE2\x80\x94";

TEST(BinIdentity, FileNameDefaultsToTheLastPathComponent) {
    struct Case {
        std::string path;
        std::string filename;
    };
    for (const auto& c : std::vector<Case>{{"/media/u/Shoot/day1/c.mov", "c.mov"},
                                           {"/media/u/Shoot/day1/", "day1"},
                                           {"c.mov", "c.mov"},
                                           {"/", "/"}})
        EXPECT_EQ(core::BinIdentity(c.path, {}, {}, {}, {}).filename, c.filename) << c.path;
    EXPECT_EQ(core::BinIdentity("/a/c.mov", {}, {}, {}, std::string("given")).filename, "given");
}

TEST(BinItem, LiveUntilRestoredAtOrAfterTheBinTime) {
    struct Case {
        std::optional<double> restoredAt;
        bool live;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, true}, {99, true}, {100, false}, {101, false}}) {
        core::BinItem item;
        item.binnedAt = 100;
        item.restoredAt = c.restoredAt;
        EXPECT_EQ(item.isLive(), c.live) << c.restoredAt.value_or(-1);
    }
}

class BinActionReadinessMessage : public ::testing::Test {
protected:
    BinActionReadinessMessage() {
        core::atomicWriteFile(dir.path() / "mountinfo",
                              "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                              "30 1 8:17 / /media/u/Card rw - exfat /dev/sdb1 rw\n");
        core::VolumeLocator::Options o;
        o.mountInfo = dir.path() / "mountinfo";
        o.sysBlock = dir.path() / "block";
        o.devDisk = dir.path() / "disk";
        o.probeDevices = false;
        o.pollInterval = std::chrono::milliseconds(0);
        volumes.emplace(o);
    }
    test::TempDir dir;
    std::optional<core::VolumeLocator> volumes;
};

TEST_F(BinActionReadinessMessage, SentencesNameThePathFolderAndVolume) {
    const std::string path = "/media/u/Card/day1/c.mov";
    struct Case {
        BinActionReadiness verdict;
        std::optional<std::string> destination;
        std::string expected;
    };
    const std::vector<Case> cases{
        {BinActionReadiness::of(Kind::ready), {}, "Ready"},
        {BinActionReadiness::identityChanged("size is 2 KB, was 1 KB"),
         {},
         path + " changed since you binned it " + kDash +
             " size is 2 KB, was 1 KB. This is not the file you binned, so Quillon won't touch it. Restore "
             "this "
             "row and bin the current file if you meant to."},
        {BinActionReadiness::insufficientSpace(1'500'000, 999),
         {},
         "/media/u/Card/day1 has 999 bytes free and c.mov needs 1.5 MB. Free some space, or choose a delete "
         "folder on the same drive as the clip (that move is a rename and needs no space)."},
        {BinActionReadiness::insufficientSpace(2'345'678'901, 1), std::string("/mnt/del"),
         "/mnt/del has 1 byte free and c.mov needs 2.35 GB. Free some space, or choose a delete folder on "
         "the "
         "same drive as the clip (that move is a rename and needs no space)."},
        {BinActionReadiness::unknown("probe timed out"), {}, path + ": probe timed out"},
        {BinActionReadiness::of(Kind::blockedVolumeOffline),
         {},
         "Card isn't connected " + kDash + " c.mov is on it. Reconnect the drive and try again."},
        {BinActionReadiness::of(Kind::blockedFileMissing),
         {},
         "There's nothing at " + path + " anymore. Something outside Quillon moved or deleted it " + kDash +
             " restore it there, or remove this row from the bin."},
        {BinActionReadiness::of(Kind::blockedReadOnly),
         {},
         "/media/u/Card/day1 is read-only, so c.mov can't be moved out of it. Check the volume's sharing "
         "permissions, or unlock the disk."},
        {BinActionReadiness::of(Kind::blockedDestinationUnwritable),
         {},
         "Quillon can't create or write the delete folder. Pick a different delete folder with "
         "\xE2\x80\x9C"
         "Choose Folder\xE2\x80\xA6\xE2\x80\x9D."},
        {BinActionReadiness::of(Kind::blockedDestinationUnwritable), std::string("/x/_DELETE"),
         "Quillon can't create or write /x/_DELETE. Pick a different delete folder with "
         "\xE2\x80\x9C"
         "Choose Folder\xE2\x80\xA6\xE2\x80\x9D."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.verdict.message(path, c.destination, *volumes), c.expected);
}

TEST_F(BinActionReadinessMessage, ByteCountsUseDecimalUnitsUpToGigabytes) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    };
    const std::vector<Case> cases{{0, "0 bytes"},
                                  {999, "999 bytes"},
                                  {1000, "1 KB"},
                                  {1499, "1 KB"},
                                  {999'999, "1 MB"},
                                  {1'000'000, "1 MB"},
                                  {1'260'000, "1.3 MB"},
                                  {1'000'000'000, "1 GB"},
                                  {12'345'678'901, "12.35 GB"},
                                  {3'000'000'000'000, "3000 GB"}};
    for (const auto& c : cases) {
        const std::string sentence = BinActionReadiness::insufficientSpace(c.bytes, 0)
                                         .message("/a/c.mov", std::string("/d"), *volumes);
        EXPECT_NE(sentence.find("c.mov needs " + c.text + ". "), std::string::npos)
            << c.bytes << ": " << sentence;
    }
}

TEST_F(BinActionReadinessMessage, TheBootVolumeAndAnOfflineCardAreNamed) {
    const auto offline = BinActionReadiness::of(Kind::blockedVolumeOffline);
    EXPECT_EQ(offline.message("/home/u/c.mov", {}, *volumes).substr(0, 24), "This Mac isn't connected");
    EXPECT_EQ(offline.message("/media/u/Other/c.mov", {}, *volumes).substr(0, 21), "Other isn't connected");
}

} // namespace
