#pragma once

// Helpers of the benchmarks that drive the library model headless.

#include "BenchSupport.h"
#include "core/platform/VolumeLocator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>

namespace quillon::bench {

// Pumps the event loop until `done` holds (at most 10 minutes).
inline void pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // Work posted from the model's threads wakes the loop; the timer re-checks `done` for the rest.
    QTimer tick;
    tick.start(1);
    while (!done() && timer.elapsed() < 600'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A volume locator that sees `volume` as a mounted volume of its own (so its index lives in it), from a
// mount table written into `scratch`.
inline core::VolumeLocator::Options mountedVolume(const std::filesystem::path& scratch, const std::filesystem::path& volume) {
    std::ofstream(scratch / "mountinfo") << "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                         << "30 20 8:17 / " << volume.string() << " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n";
    core::VolumeLocator::Options options;
    options.mountInfo = scratch / "mountinfo";
    options.probeDevices = false;
    options.sysBlock = scratch / "sys";
    options.devDisk = scratch / "dev";
    return options;
}

// A card of `clips` media files at <scratch>/vol/Card, with the XDG cache and data folders in `scratch`.
struct CardOnVolume {
    std::filesystem::path volume, folder;
};
inline CardOnVolume makeCardOnVolume(const std::filesystem::path& scratch, int clips) {
    CardOnVolume card{scratch / "vol", scratch / "vol" / "Card"};
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    makeMediaFiles(card.folder, clips);
    return card;
}

} // namespace quillon::bench
