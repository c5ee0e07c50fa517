#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace quillon::core {
class MountTableWatcher;
class UserDefaults;
class VolumeLocator;
} // namespace quillon::core

namespace quillon::index {

class Database;

// The library's handles on the indexes of volumes other than the primary one: read handles (the
// volume's own index, or its boot-disk copy parked as a fallback) and write handles, one per volume,
// reused until the next load or an unmount. A volume is keyed by its standardized path, "/" when none
// is given (the boot volume).
//
// Thread-safe and blocking: call from worker threads. No lock is held across an open, a file-system
// lookup or a close. Handles close when their last owner lets go of them (a write handle's lease with
// it); every failure ends in no handle, nothing throws.
class MemberIndexHandles {
public:
    using Volume = std::optional<std::filesystem::path>;
    // Opens a volume's index for writing, as the primary index is opened: under the canonical index's
    // lease, or the boot-disk copy, or an in-memory index; null when nothing opened.
    using Opener = std::function<std::shared_ptr<Database>(const std::filesystem::path& volumeRoot)>;
    // Writes one line to the breadcrumb journal, stamped with the given time.
    using Breadcrumb = std::function<void(const std::string& line, std::chrono::system_clock::time_point at)>;

    static constexpr double kFsTypeLimit = 2.0;
    static constexpr double kCanonicalOpenLimit = 3.0;
    static constexpr double kCacheLocationLimit = 2.0;
    static constexpr int kEvictAfterEmptyReads = 3;

    struct Options {
        Opener openIndexDatabase;
        Breadcrumb breadcrumb;
        // Whether the user keeps network volumes' indexes on the share; standard() when null.
        core::UserDefaults* defaults = nullptr;
        // shared() when null.
        core::VolumeLocator* locator = nullptr;
    };

    // A read handle. `side` (the caller closes it after use) is always false: every handle is held here
    // or is the primary.
    struct Lookup {
        std::shared_ptr<Database> db;
        bool side = false;
    };

    explicit MemberIndexHandles(Options options);
    ~MemberIndexHandles();
    MemberIndexHandles(const MemberIndexHandles&) = delete;
    MemberIndexHandles& operator=(const MemberIndexHandles&) = delete;

    static std::string volumeKey(const Volume& volume);

    // Whether `primary` is the volume's index, on the volume or as its boot-disk copy.
    bool primaryIsIndex(const Volume& volume, const std::shared_ptr<Database>& primary);
    // A held write handle, a held read handle, the primary when it is the volume's index, the volume's
    // own index (unless the volume keeps its index on the boot disk), or its boot-disk copy.
    std::optional<Lookup> openMemberLookupIndex(const Volume& volume, const std::shared_ptr<Database>& primary);
    // A read through a member read handle found something (`answered`) or nothing. A parked fallback
    // handle that answers nothing kEvictAfterEmptyReads times in a row is evicted.
    void noteMemberIndexReadOutcome(const Volume& volume, bool answered);
    // A writable, migrated handle on the volume's index; concurrent callers for one volume share one
    // open. Null when the opener gives nothing, a read-only or in-memory index, or migrations throw.
    std::shared_ptr<Database> openMemberWriteIndex(const Volume& volume);
    // Drops every member handle and forgets every memo; opens in flight are not waited for and their
    // handles are not kept.
    void releaseMemberWriteIndexes();
    // Drops one volume's handles and what is known about it; an open in flight is left alone.
    void drainMemberIndexHandles(const std::filesystem::path& volume);
    // Drains each volume that leaves the mount table from now on (once; later calls do nothing).
    void startMemberHandleUnmountWatch();

private:
    using Handle = std::shared_ptr<Database>;
    struct WriteOpen {
        std::uint64_t id = 0;
        std::shared_future<Handle> result;
    };
    std::optional<std::filesystem::path> bootCacheLocation(const Volume& volume);
    // Stores `opened` as the key's read handle unless one was stored meanwhile; answers the stored one.
    Handle adoptReadHandle(const std::string& key, Handle opened, bool fallback);
    Handle openWriteHandle(const Volume& volume);
    core::VolumeLocator& locator() const;
    core::UserDefaults& defaults() const;

    Options options_;
    std::mutex mutex_;
    std::map<std::string, Handle> memberReadIndex_;
    std::set<std::string> memberReadFallbackVolumes_;
    std::map<std::string, int> memberReadEmptyStreak_;
    std::map<std::string, Handle> memberWriteIndex_;
    std::map<std::string, WriteOpen> memberWriteIndexTasks_;
    std::uint64_t nextWriteOpen_ = 0;
    std::map<std::string, bool> primaryIsIndexMemo_;
    std::mutex watchMutex_;
    std::unique_ptr<core::MountTableWatcher> unmountWatch_; // last: stops before the maps go
};

} // namespace quillon::index
