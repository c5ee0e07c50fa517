#include "core/platform/VolumeLocator.h"
#include "core/platform/MountTableWatcher.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace fs = std::filesystem;
using namespace quillon;
using core::VolumeInfo;
using core::VolumeLocator;

namespace {

// A mount table as the kernel writes it: escaped names, optional fields, nested, covered and bind mounts.
constexpr const char* kTable =
    "1 0 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "20 1 0:20 / /proc rw,nosuid - proc proc rw\n"
    "21 1 0:21 / /sys rw - sysfs sysfs rw\n"
    "22 21 0:22 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "23 1 0:23 / /tmp rw shared:4 - tmpfs tmpfs rw,size=100k\n"
    "24 1 0:24 / /run rw - tmpfs tmpfs rw\n"
    "30 1 8:17 / /media/u/My\\040Card rw,nosuid shared:5 master:1 - exfat /dev/sdb1 rw\n"
    "31 30 8:33 / /media/u/My\\040Card/nested rw - ext4 /dev/sdc1 rw\n"
    "32 1 8:34 / /media/u/Tab\\011And\\134Slash rw - ext4 /dev/sdc2 rw\n"
    "40 1 0:50 / /net/nfs rw - nfs4 server:/export rw\n"
    "41 1 0:51 / /net/smb rw - cifs //server/share\\040two rw\n"
    "42 1 0:52 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
    "43 24 0:53 / /run/user/1000/doc rw - fuse.portal portal rw\n"
    "50 1 254:0 /srv/data /data rw - ext4 /dev/vda rw\n"
    "60 1 8:49 / /mnt/usb rw - vfat /dev/sdd1 rw\n"
    "70 1 8:65 / /stack rw - ext4 /dev/sde1 rw\n"
    "71 70 8:66 / /stack/inner rw - ext4 /dev/sdf1 rw\n"
    "72 70 8:80 / /stack rw - xfs /dev/sdg1 rw\n"
    "80 1 0:90 / /scratch rw - btrfs /dev/sdh1 rw\n"
    "81 1 0:90 /sub /scratch2 rw - btrfs /dev/sdh1 rw\n";

// Fake sysfs block folders and udev links beside a fake mount table.
class FakeMountTable : public ::testing::Test {
protected:
    void SetUp() override {
        disk("vda", "254:0", "0");
        disk("sdb", "8:16", "1");
        partition("sdb", "sdb1", "8:17");
        disk("sdc", "8:32", "0");
        partition("sdc", "sdc1", "8:33");
        partition("sdc", "sdc2", "8:34");
        disk("sdd", "8:48", "0");
        partition("sdd", "sdd1", "8:49");
        fs::create_directories(dir / "disk" / "by-uuid");
        fs::create_directories(dir / "disk" / "by-label");
        fs::create_symlink("../../vda", dir / "disk" / "by-uuid" / "root-uuid");
        fs::create_symlink("../../sdb1", dir / "disk" / "by-uuid" / "1234-ABCD");
        fs::create_symlink("../../sdb1", dir / "disk" / "by-label" / "My\\x20Card");
        writeTable(kTable);
    }

    void disk(const std::string& name, const std::string& number, const std::string& removable) {
        const fs::path folder = dir / "devices" / name;
        fs::create_directories(folder);
        core::atomicWriteFile(folder / "dev", number + "\n");
        core::atomicWriteFile(folder / "removable", removable + "\n");
        fs::create_directories(dir / "block");
        fs::create_directory_symlink(folder, dir / "block" / name);
    }
    // As in sysfs: a partition's folder lies inside its disk's folder and has no removable file.
    void partition(const std::string& diskName, const std::string& name, const std::string& number) {
        const fs::path folder = dir / "devices" / diskName / name;
        fs::create_directories(folder);
        core::atomicWriteFile(folder / "dev", number + "\n");
        core::atomicWriteFile(folder / "partition", "1\n");
        fs::create_directory_symlink(folder, dir / "block" / name);
    }

    void writeTable(const std::string& text) { core::atomicWriteFile(dir / "mountinfo", text); }

    VolumeLocator::Options options(std::chrono::milliseconds poll = std::chrono::milliseconds(0)) const {
        VolumeLocator::Options o;
        o.mountInfo = dir / "mountinfo";
        o.sysBlock = dir / "block";
        o.devDisk = dir / "disk";
        o.probeDevices = false;
        o.pollInterval = poll;
        return o;
    }

    test::TempDir dir;
};

struct Expect {
    const char* path;
    const char* mountPoint;
    const char* fsType;
    bool mounted = true;
    bool removable = false;
    bool network = false;
    bool boot = false;
};

TEST_F(FakeMountTable, AnswersTheLongestVisibleMountOrTheOfflineVolumeFolder) {
    VolumeLocator locator(options());
    const Expect cases[] = {
        {"/", "/", "ext4", true, false, false, true},
        {"/home/u/clip.mov", "/", "ext4", true, false, false, true},
        {"/media/u/My Card/A001/clip.mov", "/media/u/My Card", "exfat", true, true},
        {"/media/u/My Card", "/media/u/My Card", "exfat", true, true},
        {"/media/u/My Card/nested/x", "/media/u/My Card/nested", "ext4", true, true},
        {"/media/u/Tab\tAnd\\Slash/x", "/media/u/Tab\tAnd\\Slash", "ext4", true, true},
        // A name that only starts like a mounted one is another (offline) volume.
        {"/media/u/My Cardigan/x", "/media/u/My Cardigan", "", false, true},
        {"/media/u/CARD/A001/clip.mov", "/media/u/CARD", "", false, true},
        // /run is a mount above the removable root, so the card folder below it is still offline.
        {"/run/media/u/CARD/x", "/run/media/u/CARD", "", false, true},
        {"/mnt/OTHER/deep/x", "/mnt/OTHER", "", false, true},
        {"/mnt/usb/x", "/mnt/usb", "vfat", true, true},
        // The user folder alone names no volume.
        {"/media/u", "/", "ext4", true, false, false, true},
        {"/net/nfs/a", "/net/nfs", "nfs4", true, false, true},
        {"/net/smb/a", "/net/smb", "cifs", true, false, true},
        {"/home/u/remote/x", "/home/u/remote", "fuse.sshfs", true, false, true},
        {"/run/user/1000/doc/x", "/run/user/1000/doc", "fuse.portal"},
        {"/data/x", "/data", "ext4", true, false, false, true},
        {"/tmp/x", "/tmp", "tmpfs"},
        // /stack was mounted over; the mount inside the covered one is hidden with it.
        {"/stack/inner/x", "/stack", "xfs"},
        // Lexical normalisation only: ".." is taken away by name, never by following links.
        {"/home/u/../../media/u/./My Card//A001/", "/media/u/My Card", "exfat", true, true},
        {"/proc/1/status", "/proc", "proc"},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.path);
        const auto v = locator.volumeFor(c.path);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->mountPoint, fs::path(c.mountPoint));
        EXPECT_EQ(v->fsType, c.fsType);
        EXPECT_EQ(v->mounted, c.mounted);
        EXPECT_EQ(v->isRemovable, c.removable);
        EXPECT_EQ(v->isNetwork, c.network);
        EXPECT_EQ(v->isBoot, c.boot);
    }
}

TEST_F(FakeMountTable, DescribesDevicesFromSysfsAndUdevLinks) {
    VolumeLocator locator(options());
    const auto card = locator.volumeFor("/media/u/My Card/clip.mov");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->device, "/dev/sdb1");
    EXPECT_EQ(card->deviceNumber, makedev(8, 17));
    EXPECT_EQ(card->uuid, "1234-ABCD");
    EXPECT_EQ(card->label, "My Card");
    EXPECT_EQ(card->name(), "My Card");
    EXPECT_EQ(card->identity(), "uuid:1234-ABCD");
    const auto smb = locator.volumeFor("/net/smb");
    ASSERT_TRUE(smb);
    EXPECT_EQ(smb->device, "//server/share two");
    EXPECT_FALSE(smb->uuid);
    EXPECT_EQ(smb->identity(), "dev:0:51");
    EXPECT_EQ(smb->name(), "smb");

    const auto offline = locator.volumeFor("/media/u/CARD/A001/clip.mov");
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->deviceNumber, 0u);
    EXPECT_EQ(offline->identity(), "path:/media/u/CARD");
    EXPECT_EQ(offline->name(), "CARD");

    const auto root = locator.volumeFor("/etc");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->uuid, "root-uuid");
    EXPECT_EQ(root->name(), "/");
}

TEST_F(FakeMountTable, RemovableComesFromTheDiskOfAPartition) {
    // The card's mount point is moved out of the removable folders: only sysfs can say it is removable.
    writeTable("1 0 254:0 / / rw - ext4 /dev/vda rw\n"
               "30 1 8:17 / /srv/card rw - exfat /dev/sdb1 rw\n"
               "31 1 8:33 / /srv/fixed rw - ext4 /dev/sdc1 rw\n");
    VolumeLocator locator(options());
    EXPECT_TRUE(locator.volumeFor("/srv/card/x")->isRemovable);
    EXPECT_FALSE(locator.volumeFor("/srv/fixed/x")->isRemovable);
}

TEST_F(FakeMountTable, BindMountsAndOfflineFoldersGroupAsOneVolume) {
    VolumeLocator locator(options());
    struct Pair {
        const char* a;
        const char* b;
        bool same;
    };
    const Pair pairs[] = {
        {"/data/x", "/etc/passwd", true},               // bind of the root file system (same UUID)
        {"/scratch/a", "/scratch2/b", true},            // bind mount without a UUID: same device number
        {"/media/u/CARD/a", "/media/u/CARD/b/c", true}, // one offline card
        {"/media/u/CARD/a", "/media/u/OTHER/a", false}, // two offline cards
        {"/media/u/My Card/a", "/media/u/My Card/nested/a", false}, // nested file system
        {"/net/nfs/a", "/net/smb/a", false},
        {"/media/u/My Card/a", "/media/u/CARD/a", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " vs " + p.b);
        EXPECT_EQ(locator.sameVolume(p.a, p.b), p.same);
    }
}

TEST_F(FakeMountTable, VolumesLeaveOutPseudoFileSystemsAndHiddenMounts) {
    VolumeLocator locator(options());
    std::vector<std::string> points;
    for (const VolumeInfo& v : locator.volumes())
        points.push_back(v.mountPoint.string());
    const std::vector<std::string> expected = {"/",
                                               "/tmp",
                                               "/run",
                                               "/media/u/My Card",
                                               "/media/u/My Card/nested",
                                               "/media/u/Tab\tAnd\\Slash",
                                               "/net/nfs",
                                               "/net/smb",
                                               "/home/u/remote",
                                               "/run/user/1000/doc",
                                               "/data",
                                               "/mnt/usb",
                                               "/stack",
                                               "/scratch",
                                               "/scratch2"};
    EXPECT_EQ(points, expected);
}

TEST_F(FakeMountTable, SeesTableChangesAfterThePollIntervalOrRefresh) {
    const std::string mounted = std::string(kTable) + "90 1 8:97 / /media/u/CARD rw - exfat /dev/sdg1 rw\n";
    {
        VolumeLocator polling(options(std::chrono::milliseconds(0)));
        EXPECT_FALSE(polling.volumeFor("/media/u/CARD/a")->mounted);
        writeTable(mounted);
        const auto v = polling.volumeFor("/media/u/CARD/a");
        EXPECT_TRUE(v->mounted);
        EXPECT_EQ(v->fsType, "exfat");
        writeTable(kTable);
        EXPECT_FALSE(polling.volumeFor("/media/u/CARD/a")->mounted);
    }
    {
        VolumeLocator cached(options(std::chrono::hours(1)));
        EXPECT_FALSE(cached.volumeFor("/media/u/CARD/a")->mounted);
        writeTable(mounted);
        EXPECT_FALSE(cached.volumeFor("/media/u/CARD/a")->mounted) << "re-read before the poll interval";
        cached.refresh();
        EXPECT_TRUE(cached.volumeFor("/media/u/CARD/a")->mounted);
    }
}

// Collects what an unmount observer is told, for a test to wait on.
class Unmounts {
public:
    VolumeLocator::UnmountObserver observer() {
        return [this](const std::vector<fs::path>& mountPoints) {
            std::lock_guard lock(mutex_);
            calls_.push_back(mountPoints);
            changed_.notify_all();
        };
    }
    // The calls so far, once there are at least `count` of them or `limit` passed.
    std::vector<std::vector<fs::path>> await(std::size_t count,
                                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<fs::path>> calls_;
};

std::string withoutLines(std::string table, const std::vector<std::string>& mountPoints) {
    for (const auto& point : mountPoints) {
        const auto at = table.find(" " + point + " ");
        const auto begin = table.rfind('\n', at) + 1;
        table.erase(begin, table.find('\n', at) + 1 - begin);
    }
    return table;
}

TEST_F(FakeMountTable, UnmountObserversHearTheMountPointsThatLeftTheTable) {
    VolumeLocator locator(options(std::chrono::hours(1)));
    Unmounts heard;
    const auto token = locator.addUnmountObserver(heard.observer());
    locator.refresh(); // the first table removes nothing
    writeTable(withoutLines(kTable, {"/media/u/My\\040Card", "/media/u/My\\040Card/nested", "/proc"}));
    locator.refresh();
    locator.refresh(); // unchanged
    const std::vector<std::vector<fs::path>> expected = {{"/media/u/My Card", "/media/u/My Card/nested"}};
    EXPECT_EQ(heard.await(1), expected) << "pseudo file systems are not volumes";

    locator.removeUnmountObserver(token);
    writeTable(withoutLines(kTable, {"/net/nfs"}));
    locator.refresh();
    EXPECT_EQ(heard.await(2, std::chrono::milliseconds(200)), expected);
}

TEST_F(FakeMountTable, WatcherRereadsAPlainTableAtItsRecheckIntervalUntilDestroyed) {
    VolumeLocator locator(options(std::chrono::hours(1)));
    Unmounts heard;
    {
        core::MountTableWatcher watcher(locator, heard.observer(),
                                        {.recheckInterval = std::chrono::milliseconds(10)});
        writeTable(withoutLines(kTable, {"/net/nfs"}));
        const std::vector<std::vector<fs::path>> expected = {{"/net/nfs"}};
        EXPECT_EQ(heard.await(1), expected);
    }
    writeTable(withoutLines(kTable, {"/net/nfs", "/net/smb"}));
    locator.refresh();
    EXPECT_EQ(heard.await(2, std::chrono::milliseconds(200)).size(), 1u)
        << "nothing reported after the watcher went away";
}

TEST_F(FakeMountTable, SkipsMalformedLinesAndSurvivesAMissingTable) {
    writeTable("garbage\n"
               "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
               "2 1 x:y / /bad rw - ext4 /dev/sdz rw\n"
               "3 1 8:1 / /no-separator rw ext4 /dev/sdy rw\n"
               "4 1 8:2 / relative rw - ext4 /dev/sdx rw\n");
    VolumeLocator locator(options());
    ASSERT_EQ(locator.volumes().size(), 1u);
    EXPECT_EQ(locator.volumeFor("/bad/x")->mountPoint, fs::path("/"));

    fs::remove(dir / "mountinfo");
    VolumeLocator missing(options());
    const auto v = missing.volumeFor("/media/u/CARD/x");
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->mounted);
    ASSERT_TRUE(missing.volumeFor("/home/u"));
    EXPECT_EQ(missing.volumeFor("/home/u")->mountPoint, fs::path("/"));
}

TEST_F(FakeMountTable, RelativePathsAreMadeAbsolute) {
    VolumeLocator locator(options());
    const auto cwd = fs::current_path();
    const auto v = locator.volumeFor("relative/clip.mov");
    ASSERT_TRUE(v);
    EXPECT_EQ(v, locator.volumeFor(cwd / "relative/clip.mov"));
    EXPECT_FALSE(locator.volumeFor(""));
}

TEST(VolumeLocatorSystem, AnswersForThisMachine) {
    test::TempDir dir;
    VolumeLocator locator;
    const auto root = locator.volumeFor("/");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->mounted);
    EXPECT_TRUE(root->isBoot);
    EXPECT_EQ(root->mountPoint, fs::path("/"));

    const auto temp = locator.volumeFor(dir.path() / "clip.mov");
    ASSERT_TRUE(temp);
    EXPECT_TRUE(temp->mounted);
    // The mount's device number is the one stat gives for files on it.
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    EXPECT_EQ(temp->deviceNumber, st.st_dev);

    bool sawRoot = false;
    for (const VolumeInfo& v : locator.volumes()) {
        EXPECT_NE(v.fsType, "proc");
        EXPECT_NE(v.fsType, "sysfs");
        sawRoot = sawRoot || v.mountPoint == "/";
    }
    EXPECT_TRUE(sawRoot);
    EXPECT_TRUE(locator.sameVolume(dir.path(), dir.path() / "a" / "b"));
}

// Bind-mounts a folder in a private mount namespace of a helper thread, so nothing leaks out of the test.
TEST(VolumeLocatorSystem, SeesARealBindMountAsTheSameVolume) {
    test::TempDir dir;
    const fs::path source = dir / "source";
    const fs::path target = dir / "target";
    fs::create_directories(source);
    fs::create_directories(target);

    std::string skip;
    std::optional<VolumeInfo> before, stale, after, sourceVolume, afterUnmount;
    bool same = false;
    std::thread worker([&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            skip = std::string("cannot make a mount namespace: ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            skip = std::string("cannot make mounts private: ") + std::strerror(errno);
            return;
        }
        VolumeLocator::Options o;
        o.mountInfo = "/proc/thread-self/mountinfo";
        o.pollInterval = std::chrono::hours(1);
        VolumeLocator locator(o);
        before = locator.volumeFor(target / "x");
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            skip = std::string("bind mount not permitted: ") + std::strerror(errno);
            return;
        }
        stale = locator.volumeFor(target / "x");
        locator.refresh();
        after = locator.volumeFor(target / "x");
        sourceVolume = locator.volumeFor(source / "x");
        same = locator.sameVolume(source / "x", target / "x");
        ::umount2(target.c_str(), MNT_DETACH);
        locator.refresh();
        afterUnmount = locator.volumeFor(target / "x");
    });
    worker.join();
    if (!skip.empty()) GTEST_SKIP() << skip;

    ASSERT_TRUE(before && stale && after && sourceVolume && afterUnmount);
    EXPECT_NE(before->mountPoint, target);
    EXPECT_EQ(stale, before) << "the cached table is kept until the poll interval or refresh()";
    EXPECT_EQ(after->mountPoint, target) << "the new mount is seen after refresh()";
    EXPECT_EQ(after->deviceNumber, sourceVolume->deviceNumber);
    EXPECT_TRUE(same);
    EXPECT_EQ(afterUnmount->mountPoint, before->mountPoint);
}

// The kernel flags the change of a real table; the watcher has no recheck interval here.
TEST(VolumeLocatorSystem, WatcherHearsARealUnmount) {
    test::TempDir dir;
    const fs::path target = dir / "target";
    fs::create_directories(target);

    std::string skip;
    Unmounts heard;
    std::vector<std::vector<fs::path>> calls;
    std::thread worker([&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            skip = std::string("cannot make a mount namespace: ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            skip = std::string("cannot make mounts private: ") + std::strerror(errno);
            return;
        }
        if (::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k") != 0) {
            skip = std::string("tmpfs mount not permitted: ") + std::strerror(errno);
            return;
        }
        VolumeLocator::Options o;
        o.mountInfo = "/proc/thread-self/mountinfo";
        o.pollInterval = std::chrono::hours(1);
        o.probeDevices = false;
        VolumeLocator locator(o);
        core::MountTableWatcher watcher(locator, heard.observer());
        ::umount2(target.c_str(), MNT_DETACH);
        calls = heard.await(1);
    });
    worker.join();
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<fs::path>{target});
}

} // namespace
