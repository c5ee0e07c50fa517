#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quillon::core {

// Mutual exclusion by path string inside the process, so two read-merge-write cycles on one file never
// interleave. Waiters are served first come, first served. Paths are compared exactly as given.
class PathGate {
public:
    // Blocks until the caller holds the path. A holder must not acquire it again.
    void acquire(const std::string& path);
    // Every path, in ascending order (duplicates once), so overlapping callers cannot deadlock.
    void acquire(const std::vector<std::string>& paths);
    // Hands the path to its longest waiter, or frees it; nothing for a path that is not held.
    void release(const std::string& path);
    void release(const std::vector<std::string>& paths);
    // For clean-up code; here the release itself never blocks, so it happens at once.
    void releaseSoon(const std::string& path) { release(path); }
    void releaseSoon(const std::vector<std::string>& paths) { release(paths); }

    bool isHeld(const std::string& path) const;

    // Holds paths for a scope: released on every way out.
    class Hold {
    public:
        Hold(PathGate& gate, std::vector<std::string> paths);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PathGate& gate_;
        std::vector<std::string> paths_;
    };

private:
    struct Waiter {
        bool granted = false;
    };
    static std::vector<std::string> ordered(std::vector<std::string> paths);

    mutable std::mutex mutex_;
    std::condition_variable granted_;
    std::set<std::string> held_;
    std::map<std::string, std::deque<std::shared_ptr<Waiter>>> waiters_;
};

} // namespace quillon::core
