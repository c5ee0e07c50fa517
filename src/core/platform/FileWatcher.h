#pragma once

#include "core/platform/FileEvent.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace quillon::core {

// Watches one folder tree with inotify and hands its changes out as a stream of FileEvents.
//
// Every folder of the tree is watched, folders that appear later included (the files already inside
// a newly created folder are reported as created). Symbolic links inside the tree are not followed.
// When the kernel's queue overflows, one event with `mustScan` for the root says that events were
// lost and the tree should be rescanned. Events for one path that arrive within `latency` seconds of
// the previous delivery are merged into one (their kinds joined); the first event after a quiet spell
// is delivered at once.
//
// Thread-safe. A watcher serves one stream: a second events() while one runs gets a finished stream.
// Clean-up (cancel(), the end of the stream, or destruction) stops the reading thread promptly and
// finishes the stream; events already delivered can still be read from it.
class FileWatcher {
    struct Channel;
    struct Impl;

public:
    // The consumer's end of the stream. Destroying the live stream cleans the watcher up.
    class EventStream {
    public:
        EventStream(EventStream&&) noexcept;
        EventStream& operator=(EventStream&&) noexcept;
        EventStream(const EventStream&) = delete;
        EventStream& operator=(const EventStream&) = delete;
        ~EventStream();

        // The next event; empty when the stream has finished (and all its events were read) or when
        // `stop` was triggered.
        std::optional<FileEvent> next(std::stop_token stop = {});
        // The same, waiting at most `limit`.
        std::optional<FileEvent> nextFor(std::chrono::milliseconds limit);
        // True once the stream has finished and every event was read.
        bool finished() const;

    private:
        friend class FileWatcher;
        EventStream(std::shared_ptr<Channel> channel, std::weak_ptr<Impl> owner);
        std::shared_ptr<Channel> channel_;
        std::weak_ptr<Impl> owner_;
    };

    // Resolves symbolic links in `root` once; starts nothing.
    explicit FileWatcher(const std::filesystem::path& root, double latency = 0.0);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts watching and returns the stream; the watches are in place when it returns. When the
    // tree cannot be watched (no such folder, no inotify) the stream is finished at once and the
    // watcher may be asked again. After clean-up the stream is always finished.
    EventStream events();
    void cancel();

    const std::filesystem::path& root() const;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace quillon::core
