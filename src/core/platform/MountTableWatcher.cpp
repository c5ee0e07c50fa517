#include "core/platform/MountTableWatcher.h"

#include "core/common/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillon::core {

// The observer the locator holds: it forwards to the watcher's callback until the watcher goes away.
struct MountTableWatcher::Callback {
    std::mutex mutex;
    bool alive = true;
    VolumeLocator::UnmountObserver onUnmount;

    void call(const std::vector<std::filesystem::path>& mountPoints) {
        std::lock_guard lock(mutex);
        if (alive && onUnmount) onUnmount(mountPoints);
    }
    void end() {
        std::lock_guard lock(mutex);
        alive = false;
    }
};

MountTableWatcher::MountTableWatcher(VolumeLocator& locator, VolumeLocator::UnmountObserver onUnmount)
    : MountTableWatcher(locator, std::move(onUnmount), Options{}) {}

MountTableWatcher::MountTableWatcher(VolumeLocator& locator, VolumeLocator::UnmountObserver onUnmount,
                                     Options options)
    : locator_(locator), options_(options), callback_(std::make_shared<Callback>()) {
    callback_->onUnmount = std::move(onUnmount);
    observerToken_ = locator_.addUnmountObserver(
        [callback = callback_](const std::vector<std::filesystem::path>& mountPoints) { callback->call(mountPoints); });
    table_.reset(::open(locator_.mountInfoPath().c_str(), O_RDONLY | O_CLOEXEC));
    if (!table_) log::warning("[volumes] cannot watch the mount table: {}", std::strerror(errno));
    stop_.reset(::eventfd(0, EFD_CLOEXEC));
    locator_.refresh();
    thread_ = std::thread([this] { run(); });
}

MountTableWatcher::~MountTableWatcher() {
    callback_->end();
    locator_.removeUnmountObserver(observerToken_);
    const std::uint64_t one = 1;
    if (stop_ && ::write(stop_.get(), &one, sizeof one) < 0)
        log::warning("[volumes] cannot stop the mount table watch: {}", std::strerror(errno));
    if (thread_.joinable()) thread_.join();
}

void MountTableWatcher::run() {
    if (!stop_) return;
    const int timeout = options_.recheckInterval ? static_cast<int>(options_.recheckInterval->count()) : -1;
    for (;;) {
        pollfd fds[2] = {{stop_.get(), POLLIN, 0}, {table_.get(), POLLPRI, 0}};
        const nfds_t count = table_ ? 2 : 1;
        if (count == 1 && timeout < 0) {
            // Nothing to watch: wait for the stop alone.
            if (::poll(fds, 1, -1) < 0 && errno == EINTR) continue;
            return;
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            log::warning("[volumes] mount table watch ended: {}", std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) return;
        if (ready == 0 || (fds[1].revents & (POLLPRI | POLLERR)) != 0) locator_.refresh();
    }
}

} // namespace quillon::core
