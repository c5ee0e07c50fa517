#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::core {

// The folders above one folder of a walk, by device and inode, to find a folder that contains itself.
struct DirectoryLineage {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::shared_ptr<const DirectoryLineage> parent;

    bool contains(std::uint64_t dev, std::uint64_t ino) const {
        for (const DirectoryLineage* at = this; at; at = at->parent.get())
            if (at->device == dev && at->inode == ino) return true;
        return false;
    }
};

// The shared work list of a streaming walk: folders waiting to be read, taken last-in first-out (one
// worker walks depth-first). Workers with nothing to do wait in next(); the walk is over ("drained")
// once nothing is queued and nothing is being read, or a waiting worker is stopped. Any thread.
class DirectoryFrontier {
public:
    struct Directory {
        std::string path;
        std::shared_ptr<const DirectoryLineage> lineage; // the folders above it; empty for the root
    };

    explicit DirectoryFrontier(std::vector<Directory> initial);
    DirectoryFrontier(const DirectoryFrontier&) = delete;
    DirectoryFrontier& operator=(const DirectoryFrontier&) = delete;

    // The next folder to read (the caller settles it later), or empty when the walk is over. Waits while
    // others are still reading; a stop while waiting drains the frontier.
    std::optional<Directory> next(std::stop_token stop = {});
    // One folder handed out by next() is read; queue the subfolders found in it, in listing order.
    void settle(std::vector<Directory> discovered);
    // Ends the walk: waiting workers get nothing, the queue is emptied.
    void drain();

    bool isDrained() const;
    std::int64_t inFlight() const;

private:
    void drainLocked();

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<Directory> queue_;
    std::int64_t inFlight_ = 0;
    bool drained_ = false;
};

} // namespace quillon::core
