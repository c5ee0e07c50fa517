#include "core/scan/VolumeHealthTracker.h"
#include "core/platform/FileIO.h"
#include "core/platform/VolumeLocator.h"
#include "core/scan/RootReachability.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillon;
using core::VolumeHealthTracker;
using Outcome = core::PlaybackDecision::Outcome;
using Signal = VolumeHealthTracker::Signal;

namespace {

const std::string kCard = "/media/me/Card";

VolumeHealthTracker::Clock::time_point at(double seconds) {
    return VolumeHealthTracker::Clock::time_point(std::chrono::duration_cast<VolumeHealthTracker::Clock::duration>(
        std::chrono::duration<double>(seconds)));
}

// Failures at the given times on one volume; whether it is degraded after the last.
bool degradedAfterFailures(VolumeHealthTracker tracker, std::initializer_list<double> times) {
    for (double t : times)
        tracker.record(Outcome::failed, kCard, at(1000 + t));
    return tracker.degradedVolumes().contains(kCard);
}

} // namespace

TEST(VolumeHealthTracker, SignalOfEachOutcome) {
    const std::pair<Outcome, Signal> cases[] = {
        {Outcome::native, Signal::success},         {Outcome::ffmpegTranscode, Signal::success},
        {Outcome::farmProxy, Signal::neutral},      {Outcome::unreadableStub, Signal::failure},
        {Outcome::failed, Signal::failure},         {Outcome::abandoned, Signal::neutral},
        {Outcome::runtimeDemotion, Signal::neutral}, {Outcome::partialAudio, Signal::success},
    };
    for (const auto& [outcome, signal] : cases)
        EXPECT_EQ(VolumeHealthTracker::signal(outcome), signal) << static_cast<int>(outcome);
}

TEST(VolumeHealthTracker, FailuresWithinTheWindowDegradeAVolume) {
    const VolumeHealthTracker tracker(3, 300);
    struct Case {
        std::initializer_list<double> times;
        bool degraded;
    };
    const Case cases[] = {
        {{0, 100, 250}, true},
        {{0, 200, 400}, false}, // the first has aged out when the third arrives
        {{0, 150, 300}, true},  // an age equal to the window still counts
        {{0, 100}, false},
        {{0, 400, 500, 600}, true},
    };
    for (const auto& c : cases) {
        std::string times;
        for (double t : c.times)
            times += std::to_string(t) + " ";
        EXPECT_EQ(degradedAfterFailures(tracker, c.times), c.degraded) << times;
    }
    // A threshold below 1 is 1.
    EXPECT_EQ(VolumeHealthTracker(0, 60).failureThreshold(), 1);
    EXPECT_TRUE(degradedAfterFailures(VolumeHealthTracker(0, 60), {0}));
    EXPECT_TRUE(degradedAfterFailures(VolumeHealthTracker(-5, 60), {0}));
}

TEST(VolumeHealthTracker, OnlyASuccessOrAResetClearsADegradedVolume) {
    VolumeHealthTracker tracker(2, 300);
    tracker.record(Outcome::unreadableStub, kCard, at(0));
    tracker.record(Outcome::failed, "/media/me/Other", at(0));
    tracker.record(Outcome::farmProxy, kCard, at(1));
    tracker.record(Outcome::failed, kCard, at(2));
    ASSERT_EQ(tracker.degradedVolumes(), (std::set<std::string>{kCard}));

    // Neutral outcomes and aged-out failures leave it degraded.
    tracker.record(Outcome::abandoned, kCard, at(10'000));
    tracker.record(Outcome::runtimeDemotion, kCard, at(10'000));
    tracker.record(Outcome::failed, kCard, at(10'000));
    EXPECT_TRUE(tracker.degradedVolumes().contains(kCard));
    EXPECT_EQ(tracker.failureTimes().at(kCard), (std::vector{at(10'000)}));

    VolumeHealthTracker succeeded = tracker;
    succeeded.record(Outcome::partialAudio, kCard, at(10'001));
    VolumeHealthTracker reset = tracker;
    reset.reset(kCard);
    for (const auto* cleared : {&succeeded, &reset}) {
        EXPECT_TRUE(cleared->degradedVolumes().empty());
        EXPECT_FALSE(cleared->failureTimes().contains(kCard));
        EXPECT_EQ(cleared->failureTimes().at("/media/me/Other").size(), 1u);
    }
    EXPECT_EQ(succeeded, reset);
    EXPECT_NE(succeeded, tracker);

    // Neutral outcomes never count as failures.
    VolumeHealthTracker neutral(1, 300);
    neutral.record(Outcome::farmProxy, kCard, at(0));
    EXPECT_EQ(neutral, VolumeHealthTracker(1, 300));
}

// The volume key and the external volume root answer from one rule.
TEST(VolumeHealthTracker, VolumeRootPathIsTheExternalMountPointOrSlash) {
    test::TempDir dir;
    core::atomicWriteFile(dir / "mountinfo", "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                                             "20 1 254:1 / /home rw - ext4 /dev/vda2 rw\n"
                                             "23 1 0:23 / /tmp rw - tmpfs tmpfs rw\n"
                                             "30 1 8:17 / /media/me/My\\040Card rw - exfat /dev/sdb1 rw\n"
                                             "31 1 8:18 / /mnt/usb rw - vfat /dev/sdc1 rw\n"
                                             "40 1 0:50 / /net/nfs rw - nfs4 server:/export rw\n"
                                             "41 1 0:51 / /home/me/remote rw - fuse.sshfs me@host: rw\n");
    core::VolumeLocator::Options options;
    options.mountInfo = dir / "mountinfo";
    options.sysBlock = dir / "block";
    options.devDisk = dir / "disk";
    options.probeDevices = false;
    core::VolumeLocator volumes(options);
    const std::pair<const char*, const char*> cases[] = {
        {"/media/me/My Card/DCIM/clip.mov", "/media/me/My Card"},
        {"/media/me/My Card", "/media/me/My Card"},
        {"/media/me/My Card/../My Card/a.mov", "/media/me/My Card"},
        {"/media/me/Gone/a.mov", "/media/me/Gone"}, // a card that is away
        {"/mnt/usb/a.mov", "/mnt/usb"},
        {"/net/nfs/x/a.mov", "/net/nfs"},
        {"/home/me/remote/a.mov", "/home/me/remote"},
        {"/home/me/Movies/a.mov", "/"},
        {"/tmp/a.mov", "/"},
        {"/media", "/"},
        {"/media/me", "/"},
        {"/", "/"},
    };
    for (const auto& [path, root] : cases) {
        EXPECT_EQ(VolumeHealthTracker::volumeRootPath(path, volumes), root) << path;
        const auto external = core::RootReachability::externalVolumeRoot(path, volumes);
        EXPECT_EQ(external, root == std::string("/") ? std::nullopt : std::optional<std::filesystem::path>(root))
            << path;
    }
}
