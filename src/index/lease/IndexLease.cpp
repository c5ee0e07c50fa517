#include "index/lease/IndexLease.h"

#include "core/common/Log.h"
#include "core/common/Uuid.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace quillon::index {

struct IndexLease::HeartbeatControl {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;

    void cancel() {
        {
            std::lock_guard guard(mutex);
            cancelled = true;
        }
        wake.notify_all();
    }
};

namespace {

IndexLease::Clock::time_point callNow(const IndexLease::Now& now) {
    return now ? now() : IndexLease::Clock::now();
}

} // namespace

std::string IndexLease::lockFileName(const std::filesystem::path& lockURL) {
    return lockURL.filename().string();
}

IndexLease::IndexLease(std::filesystem::path lockURL, IndexLeaseIdentity identity, std::string token,
                       std::shared_ptr<IndexLeaseFileSystem> fs, Now now, OnLost onLost,
                       Clock::time_point acquiredAt)
    : lockURL_(std::move(lockURL)), identity_(std::move(identity)), token_(std::move(token)),
      fs_(std::move(fs)), now_(std::move(now)), onLost_(std::move(onLost)), acquiredAt_(acquiredAt) {}

IndexLease::Acquisition IndexLease::acquire(const std::filesystem::path& lockURL,
                                            const IndexLeaseIdentity& identity,
                                            std::shared_ptr<IndexLeaseFileSystem> fileSystem, Now now,
                                            std::chrono::duration<double> settle,
                                            std::chrono::duration<double> heartbeatInterval, OnLost onLost) {
    std::optional<IndexLeaseSnapshot> snapshot;
    try {
        snapshot = fileSystem->readLock(lockURL);
    } catch (const std::exception& error) {
        return Unavailable{"reading " + lockFileName(lockURL) + ": " + error.what()};
    }
    const auto decision = IndexLeaseLogic::acquisitionDecision(snapshot, identity, callNow(now));
    if (decision.kind == IndexLeaseLogic::AcquisitionDecision::Kind::deny) return Denied{decision.holderName};
    if (decision.reason == IndexLeaseLogic::ClaimReason::corruptStale)
        core::log::warning(
            "Quillon: index lock at {} was unparseable and cold \xE2\x80\x94 treating as stale and "
            "claiming it",
            lockURL.string());

    // Whole seconds, as the file holds them.
    const Clock::time_point t = std::chrono::floor<std::chrono::seconds>(callNow(now));
    const std::string token = core::Uuid::random().toString();
    const IndexLeaseLockPayload payload{identity.hostID, identity.hostName, identity.pid, token, t, t};
    try {
        fileSystem->writeLock(payload.encode(), lockURL);
    } catch (const std::exception& error) {
        return Unavailable{"writing " + lockFileName(lockURL) + ": " + error.what()};
    }
    if (settle.count() > 0)
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(settle));

    std::optional<IndexLeaseSnapshot> reread;
    try {
        reread = fileSystem->readLock(lockURL);
    } catch (const std::exception&) {
        reread.reset();
    }
    if (!IndexLeaseLogic::confirmsOwnership(reread, identity)) {
        std::optional<std::string> holder;
        if (reread && reread->payload) holder = reread->payload->hostName;
        return Denied{holder};
    }
    std::shared_ptr<IndexLease> lease(new IndexLease(lockURL, identity, token, std::move(fileSystem),
                                                     std::move(now), std::move(onLost), t));
    lease->startHeartbeat(heartbeatInterval);
    return Acquired{std::move(lease)};
}

IndexLease::~IndexLease() {
    if (!endHeartbeat()) return;
    // Disposal without release(): the same ownership test and removal, off the releasing thread.
    auto fs = fs_;
    auto url = lockURL_;
    auto identity = identity_;
    auto token = token_;
    try {
        std::thread([fs, url, identity, token] { removeIfOwn(*fs, url, identity, token); }).detach();
    } catch (const std::exception&) {
        removeIfOwn(*fs, url, identity, token);
    }
}

void IndexLease::removeIfOwn(IndexLeaseFileSystem& fs, const std::filesystem::path& lockURL,
                             const IndexLeaseIdentity& identity, const std::string& token) {
    std::optional<IndexLeaseSnapshot> snapshot;
    try {
        snapshot = fs.readLock(lockURL);
    } catch (const std::exception&) {
        return; // counts as no file
    }
    if (!IndexLeaseLogic::shouldDeleteOnRelease(snapshot, identity, token)) return;
    try {
        fs.removeLock(lockURL);
    } catch (const std::exception&) {
        // Left in place; it goes stale after the time to live.
    }
}

bool IndexLease::isHeld() const {
    std::lock_guard guard(stateLock_);
    return !ended_;
}

bool IndexLease::endHeartbeat() {
    std::shared_ptr<HeartbeatControl> task;
    bool wasEnded = false;
    {
        std::lock_guard guard(stateLock_);
        wasEnded = ended_;
        ended_ = true;
        task = std::move(heartbeat_);
        heartbeat_.reset();
    }
    if (task) task->cancel();
    return !wasEnded;
}

void IndexLease::release() {
    std::lock_guard io(ioLock_);
    if (!endHeartbeat()) return;
    removeIfOwn(*fs_, lockURL_, identity_, token_);
}

void IndexLease::startHeartbeat(std::chrono::duration<double> interval) {
    auto control = std::make_shared<HeartbeatControl>();
    {
        std::lock_guard guard(stateLock_);
        if (ended_) return;
        if (heartbeat_) heartbeat_->cancel();
        heartbeat_ = control;
    }
    const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(interval, std::chrono::duration<double>(0.01)));
    std::weak_ptr<IndexLease> weak = weak_from_this();
    std::thread([control, weak, period] {
        for (;;) {
            {
                std::unique_lock lock(control->mutex);
                if (control->wake.wait_for(lock, period, [&] { return control->cancelled; })) return;
            }
            std::shared_ptr<IndexLease> lease = weak.lock();
            if (!lease) return;
            const bool goOn = lease->heartbeatOnce();
            lease.reset(); // the last owner may be this thread; the destructor never joins it
            if (!goOn) return;
            std::lock_guard guard(control->mutex);
            if (control->cancelled) return;
        }
    }).detach();
}

bool IndexLease::heartbeatOnce() {
    bool fireLost = false;
    std::optional<std::string> holder;
    {
        std::lock_guard io(ioLock_);
        if (!isHeld()) return false;
        std::optional<IndexLeaseSnapshot> snapshot;
        try {
            snapshot = fs_->readLock(lockURL_);
        } catch (const std::exception&) {
            return true; // nothing written this time
        }
        const auto action = IndexLeaseLogic::heartbeatAction(snapshot, identity_);
        if (action.kind == IndexLeaseLogic::HeartbeatAction::Kind::reassert) {
            const IndexLeaseLockPayload payload{identity_.hostID, identity_.hostName, identity_.pid,
                                                token_,           acquiredAt_,        callNow(now_)};
            try {
                fs_->writeLock(payload.encode(), lockURL_);
            } catch (const std::exception&) {
            }
            return true;
        }
        holder = action.holderName;
        core::log::warning(
            "Quillon: index lease at {} was taken over by {} \xE2\x80\x94 conceding, no further lock "
            "writes",
            lockURL_.string(), holder.value_or("another machine"));
        std::shared_ptr<HeartbeatControl> task;
        {
            std::lock_guard guard(stateLock_);
            if (!ended_) {
                ended_ = true;
                fireLost = true;
                task = std::move(heartbeat_);
                heartbeat_.reset();
            }
        }
        if (task) task->cancel();
    }
    if (fireLost && onLost_) onLost_(holder);
    return false;
}

} // namespace quillon::index
