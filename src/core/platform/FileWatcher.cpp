#include "core/platform/FileWatcher.h"

#include "core/common/Log.h"
#include "core/platform/UniqueFd.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::core {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The longest the reading thread sleeps without looking at its stop request.
constexpr int kMaxPollMs = 250;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

bool isWithin(const std::string& path, const std::string& top) {
    return path == top ||
           (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/');
}

std::filesystem::path resolved(const std::filesystem::path& root) {
    if (char* real = ::realpath(root.c_str(), nullptr)) {
        std::filesystem::path path(real);
        std::free(real);
        return path;
    }
    std::error_code ec;
    auto absolute = std::filesystem::absolute(root, ec);
    return (ec ? root : absolute).lexically_normal();
}

} // namespace

struct FileWatcher::Channel {
    std::mutex mutex;
    std::condition_variable_any cv;
    std::deque<FileEvent> events;
    bool finished = false;

    void push(std::vector<FileEvent>&& batch) {
        {
            std::lock_guard lock(mutex);
            if (finished) return;
            for (auto& e : batch)
                events.push_back(std::move(e));
        }
        cv.notify_all();
    }
    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        cv.notify_all();
    }
};

struct FileWatcher::Impl {
    Impl(std::filesystem::path rootPath, double latencySeconds)
        : root(std::move(rootPath)),
          latency(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
              std::isfinite(latencySeconds) && latencySeconds > 0 ? std::min(latencySeconds, 3600.0)
                                                                  : 0.0))) {}
    ~Impl() { cleanUp(); }

    EventStream events(const std::shared_ptr<Impl>& self);
    void cleanUp();

    const std::filesystem::path root;
    const Clock::duration latency;

    std::mutex lock; // guards the next three
    bool cleanedUp = false;
    std::shared_ptr<Channel> live;
    std::jthread reader;

    // Set up by events() under the lock, then touched only by the reading thread until clean-up
    // has joined it.
    UniqueFd inotify;
    UniqueFd wake;
    std::unordered_map<int, std::filesystem::path> folders; // watch descriptor -> folder
    std::shared_ptr<Channel> output; // the live channel, as the reading thread holds it
    bool warnedLimit = false;
    std::uint64_t nextID = 1;
    std::vector<FileEvent> pending;
    std::unordered_map<std::string, std::size_t> pendingIndex;
    std::optional<Clock::time_point> lastDelivery;

    bool watchTree(const std::filesystem::path& top, bool reportContents);
    void unwatchTree(const std::filesystem::path& top);
    void run(std::stop_token stop);
    void readEvents();
    void handle(const inotify_event& event, const char* name);
    void note(const std::filesystem::path& path, FileEventKind kind, bool findType);
    void deliver();
};

// ---------------------------------------------------------------------------------------------
// Starting and stopping

FileWatcher::EventStream FileWatcher::Impl::events(const std::shared_ptr<Impl>& self) {
    auto finishedStream = [] {
        auto channel = std::make_shared<Channel>();
        channel->finished = true;
        return EventStream(std::move(channel), {});
    };
    std::lock_guard guard(lock);
    if (cleanedUp || live) return finishedStream();
    inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!inotify || !wake || !watchTree(root, false)) {
        if (!inotify) log::warning("[watch] cannot start inotify: {}", std::strerror(errno));
        inotify.reset();
        wake.reset();
        folders.clear();
        return finishedStream();
    }
    live = std::make_shared<Channel>();
    output = live;
    reader = std::jthread([this](std::stop_token stop) { run(stop); });
    return EventStream(live, self);
}

void FileWatcher::Impl::cleanUp() {
    std::jthread thread;
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard guard(lock);
        if (cleanedUp) return;
        cleanedUp = true;
        thread = std::move(reader);
        channel = std::move(live);
    }
    if (thread.joinable()) {
        thread.request_stop();
        ::eventfd_write(wake.get(), 1);
        thread.join();
    }
    output.reset();
    inotify.reset();
    wake.reset();
    folders.clear();
    if (channel) channel->finish();
}

// ---------------------------------------------------------------------------------------------
// Watches

// Watches `top` and every folder below it (symbolic links are not followed; a folder reached again
// through a bind mount is watched once). With `reportContents`, every entry found below `top` is
// reported as created: it may have appeared before its folder was watched. False when `top` itself
// cannot be watched.
bool FileWatcher::Impl::watchTree(const std::filesystem::path& top, bool reportContents) {
    bool topWatched = false;
    std::vector<std::filesystem::path> stack{top};
    while (!stack.empty()) {
        std::filesystem::path folder = std::move(stack.back());
        stack.pop_back();
        int wd = ::inotify_add_watch(inotify.get(), folder.c_str(), kWatchMask);
        if (wd < 0) {
            if (errno == ENOSPC && !warnedLimit) {
                warnedLimit = true;
                log::warning("[watch] inotify watch limit reached; {} and folders like it are not watched",
                             folder.string());
            }
            continue;
        }
        auto [known, inserted] = folders.try_emplace(wd, folder);
        if (!inserted && known->second != folder) continue; // the same folder seen through another path
        if (folder == top) topWatched = true;

        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) continue; // unreadable or gone: its own events still arrive if it was watched
        while (dirent* entry = ::readdir(dir.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            std::filesystem::path child = folder / entry->d_name;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::lstat(child.c_str(), &st) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
            }
            if (type == DT_DIR) stack.push_back(child);
            if (reportContents) {
                FileEventKind kind = FileEventKind::created | (type == DT_DIR   ? FileEventKind::isDir
                                                               : type == DT_LNK ? FileEventKind::isSymlink
                                                                                : FileEventKind::isFile);
                note(child, kind, false);
            }
        }
    }
    return topWatched;
}

void FileWatcher::Impl::unwatchTree(const std::filesystem::path& top) {
    for (auto it = folders.begin(); it != folders.end();) {
        if (isWithin(it->second.native(), top.native())) {
            ::inotify_rm_watch(inotify.get(), it->first);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The reading thread

void FileWatcher::Impl::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        int timeout = kMaxPollMs;
        if (!pending.empty() && lastDelivery) {
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*lastDelivery + latency - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, kMaxPollMs));
        }
        pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            log::error("[watch] poll failed: {}", std::strerror(errno));
            break;
        }
        if (fds[1].revents) {
            eventfd_t ignored;
            ::eventfd_read(wake.get(), &ignored);
        }
        if (fds[0].revents) readEvents();
        if (!pending.empty() && (!lastDelivery || Clock::now() >= *lastDelivery + latency)) deliver();
    }
    readEvents(); // what already happened is not lost
    if (!pending.empty()) deliver();
}

void FileWatcher::Impl::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(inotify.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (char* p = buffer; p + sizeof(inotify_event) <= buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            std::size_t nameLength = ::strnlen(event->name, event->len);
            handle(*event, nameLength > 0 ? event->name : nullptr);
            p += sizeof(inotify_event) + event->len;
        }
    }
}

void FileWatcher::Impl::handle(const inotify_event& event, const char* name) {
    if (event.mask & IN_Q_OVERFLOW) {
        note(root, FileEventKind::mustScan, false);
        watchTree(root, false); // folders created meanwhile went unseen
        return;
    }
    auto it = folders.find(event.wd);
    if (it == folders.end()) return;
    if (event.mask & IN_IGNORED) {
        folders.erase(it);
        return;
    }
    const std::filesystem::path folder = it->second;
    if (!name) {
        // About the watched folder itself; its parent's watch reports it, except for the root.
        if (folder != root) return;
        FileEventKind kind =
            FileEventKind::fromInotify(event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB));
        if (!kind.isEmpty()) note(root, kind | FileEventKind::isDir, false);
        return;
    }
    const std::filesystem::path path = folder / name;
    const bool isFolder = event.mask & IN_ISDIR;
    if (isFolder && (event.mask & IN_MOVED_FROM)) unwatchTree(path);
    note(path, FileEventKind::fromInotify(event.mask), !isFolder);
    if (isFolder && (event.mask & (IN_CREATE | IN_MOVED_TO))) watchTree(path, event.mask & IN_CREATE);
}

// Adds to the batch being gathered; a path already in it gets the new kind joined to its own.
void FileWatcher::Impl::note(const std::filesystem::path& path, FileEventKind kind, bool findType) {
    auto [slot, inserted] = pendingIndex.try_emplace(path.native(), pending.size());
    if (!inserted) {
        pending[slot->second].kind |= kind;
        return;
    }
    if (findType) {
        struct stat st {};
        bool found = ::lstat(path.c_str(), &st) == 0;
        if (found && S_ISLNK(st.st_mode))
            kind |= FileEventKind::isSymlink;
        else if (found && S_ISDIR(st.st_mode))
            kind |= FileEventKind::isDir;
        else
            kind |= FileEventKind::isFile; // also when it is already gone
    }
    pending.push_back(FileEvent{path, kind, 0});
}

void FileWatcher::Impl::deliver() {
    for (auto& e : pending)
        e.id = nextID++;
    if (output) output->push(std::move(pending));
    pending.clear();
    pendingIndex.clear();
    lastDelivery = Clock::now();
}

// ---------------------------------------------------------------------------------------------
// The watcher and its stream

FileWatcher::FileWatcher(const std::filesystem::path& root, double latency)
    : impl_(std::make_shared<Impl>(resolved(root), latency)) {}

FileWatcher::~FileWatcher() {
    impl_->cleanUp();
}

FileWatcher::EventStream FileWatcher::events() {
    return impl_->events(impl_);
}

void FileWatcher::cancel() {
    impl_->cleanUp();
}

const std::filesystem::path& FileWatcher::root() const {
    return impl_->root;
}

FileWatcher::EventStream::EventStream(std::shared_ptr<Channel> channel, std::weak_ptr<Impl> owner)
    : channel_(std::move(channel)), owner_(std::move(owner)) {}

FileWatcher::EventStream::EventStream(EventStream&& other) noexcept
    : channel_(std::move(other.channel_)), owner_(std::move(other.owner_)) {}

FileWatcher::EventStream& FileWatcher::EventStream::operator=(EventStream&& other) noexcept {
    if (this != &other) {
        if (auto owner = owner_.lock()) owner->cleanUp();
        channel_ = std::move(other.channel_);
        owner_ = std::move(other.owner_);
    }
    return *this;
}

FileWatcher::EventStream::~EventStream() {
    if (auto owner = owner_.lock()) owner->cleanUp();
}

std::optional<FileEvent> FileWatcher::EventStream::next(std::stop_token stop) {
    if (!channel_) return std::nullopt;
    std::unique_lock guard(channel_->mutex);
    channel_->cv.wait(guard, stop, [&] { return !channel_->events.empty() || channel_->finished; });
    if (channel_->events.empty()) return std::nullopt;
    FileEvent event = std::move(channel_->events.front());
    channel_->events.pop_front();
    return event;
}

std::optional<FileEvent> FileWatcher::EventStream::nextFor(std::chrono::milliseconds limit) {
    if (!channel_) return std::nullopt;
    std::unique_lock guard(channel_->mutex);
    channel_->cv.wait_for(guard, limit, [&] { return !channel_->events.empty() || channel_->finished; });
    if (channel_->events.empty()) return std::nullopt;
    FileEvent event = std::move(channel_->events.front());
    channel_->events.pop_front();
    return event;
}

bool FileWatcher::EventStream::finished() const {
    if (!channel_) return true;
    std::lock_guard guard(channel_->mutex);
    return channel_->finished && channel_->events.empty();
}

} // namespace quillon::core
