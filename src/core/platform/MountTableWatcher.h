#pragma once

#include "core/platform/UniqueFd.h"
#include "core/platform/VolumeLocator.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace quillon::core {

// Watches the locator's mount table from a thread of its own and reports the mount points that left
// it. The kernel flags a change of the table on its file with POLLPRI; each flag (and, when set, each
// recheck interval) makes the locator re-read the table, which tells its unmount observers.
class MountTableWatcher {
public:
    struct Options {
        // Also re-read the table this often; for tables that do not signal changes (a plain file).
        std::optional<std::chrono::milliseconds> recheckInterval;
    };

    // Reads the table once before returning, so every later removal is reported. The locator must
    // outlive the watcher. `onUnmount` is never called once the destructor has returned.
    MountTableWatcher(VolumeLocator& locator, VolumeLocator::UnmountObserver onUnmount, Options options);
    MountTableWatcher(VolumeLocator& locator, VolumeLocator::UnmountObserver onUnmount);
    ~MountTableWatcher();
    MountTableWatcher(const MountTableWatcher&) = delete;
    MountTableWatcher& operator=(const MountTableWatcher&) = delete;

private:
    struct Callback;
    void run();

    VolumeLocator& locator_;
    Options options_;
    std::shared_ptr<Callback> callback_;
    std::uint64_t observerToken_ = 0;
    UniqueFd table_;
    UniqueFd stop_;
    std::thread thread_;
};

} // namespace quillon::core
