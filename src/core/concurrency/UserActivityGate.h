#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace quillon::core {

// Counts the user actions in flight and parks background work at its checkpoints while any runs.
// Thread-safe; one shared instance for the process.
class UserActivityGate {
public:
    struct Stats {
        std::int64_t checks = 0;           // calls of yieldToUserActivity()
        std::int64_t parks = 0;            // calls that parked
        std::int64_t watchdogReleases = 0; // parked callers let go by the time limit
        std::int64_t busyPeak = 0;         // the most user actions seen in flight at once
        std::int64_t inFlight = 0;         // in a snapshot: the live count
        bool operator==(const Stats&) const = default;
    };

    // The longest a background caller stays parked.
    static constexpr std::uint64_t watchdogMillis = 250;

    static UserActivityGate& shared();

    // Reads "QUILLON_LOG_USER_PRIORITY" once: exactly "1" logs every park to standard error.
    UserActivityGate();
    UserActivityGate(const UserActivityGate&) = delete;
    UserActivityGate& operator=(const UserActivityGate&) = delete;

    // Count one user action in and out. An unmatched end() leaves the count at 0; the end of the
    // last action lets every parked caller go at once.
    void begin();
    void end();
    bool isBusy() const;
    Stats snapshot() const;
    void resetStats(); // counters only; the live count is untouched

    // A background checkpoint: blocks while a user action is in flight, at most watchdogMillis.
    // Returns at once on a user-initiated thread or when nothing is in flight.
    void yieldToUserActivity();

    // One user action on the constructing thread: counted in shared() and flagging the thread as
    // user-initiated until destroyed (nested actions restore the flag they found).
    class UserAction {
    public:
        UserAction();
        ~UserAction();
        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;

    private:
        bool previous_;
    };
    // True on this thread while a UserAction made on it lives.
    static bool isUserActionThread();

private:
    struct Waiter {
        bool released = false;
    };
    void releaseAllLocked();

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::int64_t inFlight_ = 0;
    std::map<std::int64_t, Waiter*> waiters_;
    std::int64_t nextWaiterID_ = 0;
    Stats stats_;
    const bool logging_;
};

} // namespace quillon::core
