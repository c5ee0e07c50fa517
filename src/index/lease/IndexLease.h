#pragma once

#include "index/lease/IndexLeaseFileSystem.h"
#include "index/lease/IndexLeaseIdentity.h"
#include "index/lease/IndexLeaseLogic.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace quillon::index {

// A cooperative lock ("index.lock" beside an index file) that keeps two machines from opening one
// index for writing at once. Held from a successful acquire() until release(), endHeartbeat(), a
// heartbeat that finds another machine's payload, or destruction; a heartbeat rewrites the file every
// interval while it is held.
class IndexLease : public std::enable_shared_from_this<IndexLease> {
public:
    using Clock = std::chrono::system_clock;
    using Now = std::function<Clock::time_point()>;
    // Told once, on the heartbeat's thread, with the new holder's name when another machine took over.
    using OnLost = std::function<void(const std::optional<std::string>& holderName)>;

    struct Acquired {
        std::shared_ptr<IndexLease> lease;
    };
    struct Denied {
        std::optional<std::string> holderName;
    };
    struct Unavailable {
        std::string reason;
    };
    using Acquisition = std::variant<Acquired, Denied, Unavailable>;

    // Reads the lock, decides, writes this identity's payload, waits `settle`, reads again and keeps
    // the lease only when the file still names this host. Blocks the caller for the settle time.
    static Acquisition
    acquire(const std::filesystem::path& lockURL, const IndexLeaseIdentity& identity,
            std::shared_ptr<IndexLeaseFileSystem> fileSystem, Now now = {},
            std::chrono::duration<double> settle = IndexLeaseLogic::settleInterval,
            std::chrono::duration<double> heartbeatInterval = IndexLeaseLogic::heartbeatInterval,
            OnLost onLost = {});

    ~IndexLease();
    IndexLease(const IndexLease&) = delete;
    IndexLease& operator=(const IndexLease&) = delete;

    // Ends the lease and removes the lock file when it still carries this lease's host and token.
    // Waits for a heartbeat write in progress, so no heartbeat writes the file after it returns.
    void release();
    // Ends the lease without touching the file; true when this call ended it.
    bool endHeartbeat();
    // Starts the heartbeat thread (at least every 0.01 s); acquire() starts it.
    void startHeartbeat(std::chrono::duration<double> interval);
    // One heartbeat: false once the lease has ended or another machine holds the file.
    bool heartbeatOnce();

    const std::filesystem::path& lockURL() const { return lockURL_; }
    const IndexLeaseIdentity& identity() const { return identity_; }
    const std::string& token() const { return token_; }
    Clock::time_point acquiredAt() const { return acquiredAt_; }
    bool isHeld() const;

    // "reading index.lock: ..." style texts.
    static std::string lockFileName(const std::filesystem::path& lockURL);

private:
    struct HeartbeatControl;
    IndexLease(std::filesystem::path lockURL, IndexLeaseIdentity identity, std::string token,
               std::shared_ptr<IndexLeaseFileSystem> fs, Now now, OnLost onLost,
               Clock::time_point acquiredAt);
    static void removeIfOwn(IndexLeaseFileSystem& fs, const std::filesystem::path& lockURL,
                            const IndexLeaseIdentity& identity, const std::string& token);

    const std::filesystem::path lockURL_;
    const IndexLeaseIdentity identity_;
    const std::string token_;
    const std::shared_ptr<IndexLeaseFileSystem> fs_;
    const Now now_;
    const OnLost onLost_;
    const Clock::time_point acquiredAt_;

    // Serialises a heartbeat's check-read-write with release(), so a heartbeat that passed its check
    // cannot write after release() returns. Never taken while stateLock_ is held.
    std::mutex ioLock_;
    mutable std::mutex stateLock_; // guards ended_ and heartbeat_
    bool ended_ = false;
    std::shared_ptr<HeartbeatControl> heartbeat_;
};

} // namespace quillon::index
