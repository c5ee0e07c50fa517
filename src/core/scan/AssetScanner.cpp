#include "core/scan/AssetScanner.h"

#include "core/concurrency/Channel.h"
#include "core/scan/DirectoryFrontier.h"
#include "core/common/Log.h"
#include "core/media/MediaClassifier.h"
#include "core/platform/PathKey.h"
#include "core/common/Text.h"
#include "core/platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace quillon::core {

namespace detail {

// Records one worker has made and not yet handed to the channel. The worker fills it; the worker (at
// the end of a folder or when it is full) and the walk's timer empty it, always under its lock, so
// records keep their order.
struct ScanOutbox {
    static constexpr std::size_t kFlushCount = 256;

    std::mutex mutex;
    std::vector<MediaAsset> items;

    void add(MediaAsset&& asset, Channel<MediaAsset>& channel) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(asset));
        if (items.size() >= kFlushCount) channel.pushAll(items);
    }
    void flush(Channel<MediaAsset>& channel) {
        std::lock_guard lock(mutex);
        if (!items.empty()) channel.pushAll(items);
    }
};

// The shared state of one streaming walk. Workers hold it; the stream's owner cancels it.
struct ScanWalk {
    // How long a made record may wait in an outbox, even while its folder is still being read.
    static constexpr auto kFlushInterval = std::chrono::milliseconds(20);

    explicit ScanWalk(ScanOptions o) : options(std::move(o)) {}

    ScanOptions options;
    Channel<MediaAsset> channel;                       // unbounded: a slow consumer never stalls the workers
    std::vector<std::unique_ptr<ScanOutbox>> outboxes; // one per worker, fixed before any starts
    std::stop_source stop;
    std::optional<DirectoryFrontier> frontier;

    // Callbacks run under the shared side; cancel() takes the exclusive side, so none runs after it.
    std::shared_mutex sinkGate;
    bool sinksOpen = true;

    std::mutex endMutex;
    std::condition_variable endChanged;
    std::int64_t workersRunning = 0;
    bool ended = false;

    void stopWalk() {
        stop.request_stop();
        channel.cancel();
    }

    void closeSinks() {
        std::unique_lock lock(sinkGate);
        sinksOpen = false;
    }

    void reportFailure(const ScanReadFailure& failure) {
        std::shared_lock lock(sinkGate);
        if (!sinksOpen || !options.readFailureSink) return;
        try {
            options.readFailureSink(failure);
        } catch (const std::exception& e) {
            log::warning("[scan] read-failure callback threw: {}", e.what());
        } catch (...) {
            log::warning("[scan] read-failure callback threw");
        }
    }

    void reportSidecar(const std::string& path) {
        std::shared_lock lock(sinkGate);
        if (!sinksOpen || !options.sidecarPresenceSink) return;
        try {
            options.sidecarPresenceSink(path);
        } catch (const std::exception& e) {
            log::warning("[scan] sidecar-presence callback threw: {}", e.what());
        } catch (...) {
            log::warning("[scan] sidecar-presence callback threw");
        }
    }

    void flushOutboxes() {
        for (const auto& outbox : outboxes)
            outbox->flush(channel);
    }

    // Hands on what the workers hold every kFlushInterval until the last worker has ended.
    void runFlushTimer() {
        std::unique_lock lock(endMutex);
        while (!ended) {
            endChanged.wait_for(lock, kFlushInterval, [&] { return ended; });
            lock.unlock();
            flushOutboxes();
            lock.lock();
        }
    }

    void workerEnded() {
        std::lock_guard lock(endMutex);
        if (--workersRunning > 0) return;
        channel.close();
        ended = true;
        endChanged.notify_all();
    }
};

} // namespace detail

namespace {

using Clock = std::chrono::system_clock;
using Directory = DirectoryFrontier::Directory;

constexpr unsigned kStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr std::string_view kSidecarSuffix = ".quill.json";
// Entries of one folder between two checks of the stop request.
constexpr unsigned kStopCheckInterval = 256;
// Upper bound on the workers of one streaming walk, whatever a caller asks for.
constexpr std::int64_t kMaxWorkers = 64;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

Clock::time_point toTimePoint(const struct statx_timestamp& ts) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

AssetScanner::ResourceValues valuesOf(const struct statx& st) {
    AssetScanner::ResourceValues v;
    if (st.stx_mask & STATX_TYPE) {
        v.isRegularFile = S_ISREG(st.stx_mode);
        v.isDirectory = S_ISDIR(st.stx_mode);
        v.isSymbolicLink = S_ISLNK(st.stx_mode);
    }
    if (st.stx_mask & STATX_SIZE) v.fileSize = static_cast<std::int64_t>(st.stx_size);
    if (st.stx_mask & STATX_MTIME) v.contentModificationDate = toTimePoint(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME) v.creationDate = toTimePoint(st.stx_btime);
    return v;
}

MediaAsset assetOf(std::string path, MediaKind kind, const struct statx& st) {
    const auto size = (st.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(st.stx_size) : std::int64_t{0};
    std::optional<Clock::time_point> created;
    if (st.stx_mask & STATX_BTIME) created = toTimePoint(st.stx_btime);
    const auto modified = (st.stx_mask & STATX_MTIME) ? toTimePoint(st.stx_mtime) : Clock::now();
    AssetID id(path);
    return MediaAsset(std::move(id), std::move(path), kind, size, created, modified);
}

std::string childPath(std::string_view dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// The root resolved through symbolic links and standardised; a root that does not resolve (missing)
// is made absolute and standardised lexically, so its failure names a clean path.
std::string resolveRoot(const std::filesystem::path& root) {
    if (root.empty()) return {};
    if (char* resolved = ::realpath(root.c_str(), nullptr)) {
        std::string out(resolved);
        std::free(resolved);
        return out;
    }
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(root, ec);
    return PathKey::normalize(ec ? root.native() : absolute.native());
}

// What reading one folder finds, in listing order.
struct Skipped {};
using Event = std::variant<MediaAsset, Directory, Skipped>;

// Opens a folder of the walk without following a symbolic link in its last component. A path too long
// for the system opens from its deepest ancestor that is not, one name at a time, each step refusing a
// link; at most two descriptors are open at once.
UniqueFd openFolder(const std::string& path) {
    constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (path.size() < PATH_MAX) return UniqueFd(::open(path.c_str(), kOpenFlags));
    const std::size_t split = path.rfind('/', PATH_MAX - 1);
    if (split == std::string::npos) return UniqueFd();
    UniqueFd at(::open(split == 0 ? "/" : path.substr(0, split).c_str(), kOpenFlags));
    std::size_t begin = split + 1;
    while (at && begin < path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        at = UniqueFd(::openat(at.get(), name.c_str(), kOpenFlags));
        begin = end + 1;
    }
    return at;
}

// Lists one folder and reads each entry: every file of a media kind costs one statx, other entries
// none (the listing's file type says enough). Findings go to the visitor in listing order:
//   record(MediaAsset&&), subdirectory(Directory&&), skipped(), sidecar(path), failure(ScanReadFailure)
template <class Visitor>
void readDirectory(const Directory& dir, const ScanOptions& options, ScanReadFailure::Kind listingFailure,
                   const std::stop_token& stop, Visitor& visit) {
    // Only the folder being read is open: queued folders hold their path, not a descriptor.
    UniqueFd self = openFolder(dir.path);
    if (!self) {
        visit.failure(ScanReadFailure{dir.path, listingFailure});
        return;
    }
    const int dirFd = self.get();
    struct statx own {};
    if (::statx(dirFd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO, &own) != 0) {
        visit.failure(ScanReadFailure{dir.path, listingFailure});
        return;
    }
    const std::uint64_t device = makedev(own.stx_dev_major, own.stx_dev_minor);
    if (dir.lineage && dir.lineage->contains(device, own.stx_ino)) {
        // A folder mounted inside itself: reading it again would never end.
        visit.failure(ScanReadFailure{dir.path, ScanReadFailure::Kind::directoryListing});
        return;
    }
    const auto lineage =
        std::make_shared<const DirectoryLineage>(DirectoryLineage{device, own.stx_ino, dir.lineage});

    DirHandle handle(::fdopendir(dirFd));
    if (!handle) {
        visit.failure(ScanReadFailure{dir.path, listingFailure});
        return;
    }
    self.release(); // the listing owns it now

    unsigned sinceCheck = 0;
    while (true) {
        if (++sinceCheck == kStopCheckInterval) {
            sinceCheck = 0;
            if (stop.stop_requested()) return;
        }
        errno = 0;
        const dirent* entry = ::readdir(handle.get());
        if (!entry) {
            if (errno != 0) visit.failure(ScanReadFailure{dir.path, ScanReadFailure::Kind::directoryListing});
            return;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!options.includeHidden && name.front() == '.') continue;
        if (!text::isValidUtf8(name)) {
            // No text id can hold it: reported, with its bytes shown escaped, and passed over.
            visit.failure(ScanReadFailure{text::escapeInvalidUtf8(childPath(dir.path, name)),
                                          ScanReadFailure::Kind::entryStat});
            continue;
        }

        unsigned char type = entry->d_type;
        struct statx st {};
        bool haveStat = false;
        const auto statEntry = [&]() -> bool {
            if (::statx(dirFd, entry->d_name, kStatxFlags, kStatxMask, &st) != 0 ||
                !(st.stx_mask & STATX_TYPE)) {
                visit.failure(ScanReadFailure{childPath(dir.path, name), ScanReadFailure::Kind::entryStat});
                return false;
            }
            haveStat = true;
            type = S_ISDIR(st.stx_mode)   ? DT_DIR
                   : S_ISREG(st.stx_mode) ? DT_REG
                   : S_ISLNK(st.stx_mode) ? DT_LNK
                                          : DT_UNKNOWN;
            return true;
        };
        if (type == DT_UNKNOWN && !statEntry()) continue;

        if (type == DT_REG) {
            if (name.size() >= kSidecarSuffix.size() && name.ends_with(kSidecarSuffix))
                visit.sidecar(childPath(dir.path, name));
            const MediaKind kind = MediaClassifier::classifyFileName(name);
            if (kind == MediaKind::sidecar || kind == MediaKind::unknown) {
                visit.skipped();
                continue;
            }
            if (!haveStat && !statEntry()) continue; // vanished since the listing
            if (type == DT_REG) {
                visit.record(assetOf(childPath(dir.path, name), kind, st));
                continue;
            }
            // Replaced by something else since the listing: fall through with its new type.
        }
        if (type == DT_DIR) {
            if (options.ignoredDirectoryNames.contains(std::string(name))) continue;
            visit.subdirectory(Directory{childPath(dir.path, name), lineage});
            continue;
        }
        // Symbolic links, devices, sockets and the like.
        visit.skipped();
    }
}

// Streaming: records go through the worker's outbox, so a consumer sees a slow folder's files as they
// come without a channel lock per record.
struct StreamVisitor {
    StreamVisitor(detail::ScanWalk& w, detail::ScanOutbox& o) : walk(w), outbox(o) {}

    void record(MediaAsset&& asset) { outbox.add(std::move(asset), walk.channel); }
    void subdirectory(Directory&& dir) { discovered.push_back(std::move(dir)); }
    void skipped() {}
    void sidecar(const std::string& path) { walk.reportSidecar(path); }
    void failure(const ScanReadFailure& f) { walk.reportFailure(f); }

    detail::ScanWalk& walk;
    detail::ScanOutbox& outbox;
    std::vector<Directory> discovered;
};

void runWorker(const std::shared_ptr<detail::ScanWalk>& walk, detail::ScanOutbox& outbox) {
    const auto stop = walk->stop.get_token();
    auto& frontier = *walk->frontier;
    while (!stop.stop_requested()) {
        auto dir = frontier.next(stop);
        if (!dir) break;
        StreamVisitor visit(*walk, outbox);
        try {
            readDirectory(*dir, walk->options, ScanReadFailure::Kind::directoryListing, stop, visit);
            outbox.flush(walk->channel);
        } catch (const std::exception& e) {
            // Out of memory or the like: the folder counts as read so the other workers can finish.
            log::error("[scan] reading {} failed: {}", text::sanitizeUtf8(dir->path), e.what());
        }
        frontier.settle(std::move(visit.discovered));
    }
}

// Blocking: one folder's findings are kept until its turn in the pre-order replay.
struct BlockingVisitor {
    BlockingVisitor(ScanResult& r, const ScanOptions& o) : result(r), options(o) {}

    void record(MediaAsset&& asset) { events.emplace_back(std::move(asset)); }
    void subdirectory(Directory&& dir) { events.emplace_back(std::move(dir)); }
    void skipped() { events.emplace_back(Skipped{}); }
    void sidecar(const std::string&) {}
    void failure(const ScanReadFailure& f) {
        result.incompleteReads.push_back(f);
        if (!options.readFailureSink) return;
        try {
            options.readFailureSink(f);
        } catch (const std::exception& e) {
            log::warning("[scan] read-failure callback threw: {}", e.what());
        } catch (...) {
            log::warning("[scan] read-failure callback threw");
        }
    }

    ScanResult& result;
    const ScanOptions& options;
    std::vector<Event> events;
};

} // namespace

std::optional<AssetScanner::ResourceValues> AssetScanner::resourceValues(const std::filesystem::path& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), kStatxFlags, kStatxMask, &st) != 0) return std::nullopt;
    return valuesOf(st);
}

std::optional<MediaAsset> AssetScanner::makeAsset(const std::filesystem::path& url,
                                                  const std::optional<ResourceValues>& values) {
    const MediaKind kind = MediaClassifier::classify(url);
    if (kind == MediaKind::sidecar || kind == MediaKind::unknown) return std::nullopt;
    const std::int64_t size = values && values->fileSize ? *values->fileSize : 0;
    std::optional<Clock::time_point> created;
    if (values) created = values->creationDate;
    const auto modified =
        values && values->contentModificationDate ? *values->contentModificationDate : Clock::now();
    return MediaAsset(AssetID(url.native()), url, kind, size, created, modified);
}

ScanResult AssetScanner::scan(const std::filesystem::path& root, const ScanOptions& options) {
    ScanResult result;
    const std::string rootPath = resolveRoot(root);
    BlockingVisitor rootProbe(result, options);
    struct statx st {};
    if (rootPath.empty() ||
        ::statx(AT_FDCWD, rootPath.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &st) != 0 ||
        !(st.stx_mask & STATX_TYPE) || !S_ISDIR(st.stx_mode)) {
        rootProbe.failure(ScanReadFailure{rootPath, ScanReadFailure::Kind::rootOpen});
        return result;
    }

    struct Frame {
        std::vector<Event> events;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const std::stop_token noStop;
    {
        BlockingVisitor visit(result, options);
        readDirectory(Directory{rootPath, nullptr}, options, ScanReadFailure::Kind::rootOpen, noStop, visit);
        stack.push_back(Frame{std::move(visit.events)});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.events.size()) {
            stack.pop_back();
            continue;
        }
        Event& event = frame.events[frame.next++];
        if (auto* asset = std::get_if<MediaAsset>(&event)) {
            result.totalBytes += asset->size();
            result.assets.push_back(std::move(*asset));
        } else if (std::holds_alternative<Skipped>(event)) {
            ++result.skipped;
        } else {
            const Directory dir = std::move(std::get<Directory>(event));
            BlockingVisitor visit(result, options);
            readDirectory(dir, options, ScanReadFailure::Kind::directoryListing, noStop, visit);
            stack.push_back(Frame{std::move(visit.events)}); // `frame` is not used past this point
        }
    }
    return result;
}

ScanStream AssetScanner::scanStreaming(const std::filesystem::path& root, ScanOptions options,
                                       std::stop_token stop) {
    const std::int64_t workers =
        std::min(std::max<std::int64_t>(options.maxConcurrentDirectoryReads, 0), kMaxWorkers);
    auto walk = std::make_shared<detail::ScanWalk>(std::move(options));
    ScanStream stream(walk, std::move(stop));
    walk->workersRunning = workers > 0 ? workers : 1;
    if (workers == 0) {
        walk->workerEnded();
        return stream;
    }
    for (std::int64_t i = 0; i < workers; ++i)
        walk->outboxes.push_back(std::make_unique<detail::ScanOutbox>());
    const auto launch = [walk, root, workers] {
        // Resolving the root can block on a dead drive, so it happens here, not in the caller.
        walk->frontier.emplace(std::vector<Directory>{Directory{resolveRoot(root), nullptr}});
        for (std::int64_t i = 0; i < workers; ++i) {
            detail::ScanOutbox& outbox = *walk->outboxes[static_cast<std::size_t>(i)];
            try {
                std::thread([walk, &outbox] {
                    runWorker(walk, outbox);
                    walk->workerEnded();
                }).detach();
            } catch (const std::system_error& e) {
                log::warning("[scan] could not start a worker: {}", e.what());
                walk->workerEnded();
            }
        }
        // This thread is the walk's flush timer.
        walk->runFlushTimer();
    };
    try {
        std::thread(launch).detach();
    } catch (const std::system_error& e) {
        log::error("[scan] could not start the walk: {}", e.what());
        walk->workersRunning = 1;
        walk->workerEnded();
    }
    return stream;
}

// ScanStream

ScanStream::ScanStream(std::shared_ptr<detail::ScanWalk> walk, std::stop_token callerStop)
    : walk_(std::move(walk)) {
    if (callerStop.stop_possible()) {
        onCallerStop_ = std::make_unique<std::stop_callback<std::function<void()>>>(
            std::move(callerStop), std::function<void()>([walk = walk_] { walk->stopWalk(); }));
    }
}

ScanStream::ScanStream(ScanStream&&) noexcept = default;

ScanStream& ScanStream::operator=(ScanStream&& other) noexcept {
    if (this != &other) {
        cancel();
        onCallerStop_ = std::move(other.onCallerStop_);
        walk_ = std::move(other.walk_);
    }
    return *this;
}

ScanStream::~ScanStream() {
    cancel();
    onCallerStop_.reset();
}

std::optional<MediaAsset> ScanStream::next(std::stop_token stop) {
    if (!walk_) return std::nullopt;
    return walk_->channel.pop(std::move(stop));
}

std::vector<MediaAsset> ScanStream::nextBatch(std::size_t max, std::stop_token stop) {
    if (!walk_) return {};
    return walk_->channel.popBatch(max, std::move(stop));
}

void ScanStream::cancel() {
    if (!walk_) return;
    walk_->stopWalk();
    walk_->closeSinks();
}

bool ScanStream::waitUntilWalkEnded(std::chrono::milliseconds timeout) const {
    if (!walk_) return true;
    std::unique_lock lock(walk_->endMutex);
    return walk_->endChanged.wait_for(lock, timeout, [&] { return walk_->ended; });
}

} // namespace quillon::core
