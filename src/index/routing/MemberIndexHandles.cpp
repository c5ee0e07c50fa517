#include "index/routing/MemberIndexHandles.h"

#include "core/concurrency/Deadline.h"
#include "core/platform/MountTableWatcher.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/tables/library/DatabaseProjectMembers.h"

#include <exception>
#include <system_error>
#include <utility>
#include <vector>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;

// Read-only, without a lease and without a checkpoint; null when the file does not open.
std::shared_ptr<Database> openReadOnly(const fs::path& file) {
    try {
        return std::make_shared<Database>(file, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// Lets go of handles taken out of the maps, one after the other, with no lock held.
void closeInOrder(std::vector<std::shared_ptr<Database>>& handles) {
    for (auto& handle : handles)
        handle.reset();
}

} // namespace

MemberIndexHandles::MemberIndexHandles(Options options) : options_(std::move(options)) {}

MemberIndexHandles::~MemberIndexHandles() = default;

core::VolumeLocator& MemberIndexHandles::locator() const {
    return options_.locator ? *options_.locator : core::VolumeLocator::shared();
}

core::UserDefaults& MemberIndexHandles::defaults() const {
    return options_.defaults ? *options_.defaults : core::UserDefaults::standard();
}

std::string MemberIndexHandles::volumeKey(const Volume& volume) {
    return volume ? standardizedPath(*volume) : std::string("/");
}

std::optional<fs::path> MemberIndexHandles::bootCacheLocation(const Volume& volume) {
    auto compute = [locator = &locator()](const fs::path& v) {
        return IndexLocator::cacheURL(IndexLocator::volumeRoot(v, locator).value_or(v));
    };
    if (!volume) return compute("/");
    try {
        return core::Deadline::bounded(kCacheLocationLimit, [compute, v = *volume] { return compute(v); });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool MemberIndexHandles::primaryIsIndex(const Volume& volume, const std::shared_ptr<Database>& primary) {
    if (!primary) return false;
    const std::string p = standardizedPath(primary->url());
    const fs::path v = volume.value_or("/");
    if (p == standardizedPath(v / ".quillon" / "index.db")) return true;
    const std::string memoKey = p + "|" + standardizedPath(v);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = primaryIsIndexMemo_.find(memoKey); it != primaryIsIndexMemo_.end()) return it->second;
    }
    const auto location = bootCacheLocation(volume);
    if (!location) return false;
    const bool answer = standardizedPath(*location) == p;
    std::lock_guard lock(mutex_);
    primaryIsIndexMemo_[memoKey] = answer;
    return answer;
}

MemberIndexHandles::Handle MemberIndexHandles::adoptReadHandle(const std::string& key, Handle opened, bool fallback) {
    std::unique_lock lock(mutex_);
    if (const auto it = memberReadIndex_.find(key); it != memberReadIndex_.end()) {
        Handle stored = it->second;
        lock.unlock();
        opened.reset();
        return stored;
    }
    memberReadIndex_[key] = opened;
    if (fallback)
        memberReadFallbackVolumes_.insert(key);
    else
        memberReadFallbackVolumes_.erase(key);
    return opened;
}

std::optional<MemberIndexHandles::Lookup> MemberIndexHandles::openMemberLookupIndex(
    const Volume& volume, const std::shared_ptr<Database>& primary) {
    const std::string key = volumeKey(volume);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = memberWriteIndex_.find(key); it != memberWriteIndex_.end()) return Lookup{it->second};
        if (const auto it = memberReadIndex_.find(key); it != memberReadIndex_.end()) return Lookup{it->second};
    }
    if (primary && primaryIsIndex(volume, primary)) return Lookup{primary};

    if (volume) {
        core::VolumeLocator* volumes = &locator();
        std::optional<std::string> fsType;
        try {
            fsType = core::Deadline::bounded(kFsTypeLimit, [volumes, v = *volume] {
                         return IndexPlacementPolicy::fsTypeName(v, volumes);
                     }).value_or(std::nullopt);
        } catch (const std::exception&) {
        }
        const bool bootCacheOnly =
            IndexPlacementPolicy::prefersBootCache(fsType) && !IndexPlacementPolicy::overriddenToShare(defaults());
        if (!bootCacheOnly) {
            std::optional<Handle> opened;
            try {
                opened = core::Deadline::bounded(kCanonicalOpenLimit, [volumes, v = *volume]() -> Handle {
                    const fs::path canonical = IndexLocator::canonicalIndexURL(v, volumes);
                    return fileExists(canonical) ? openReadOnly(canonical) : nullptr;
                });
            } catch (const std::exception&) {
            }
            if (opened && *opened) {
                if (DatabaseProjectMembers(**opened).carriesAssetIndex())
                    return Lookup{adoptReadHandle(key, std::move(*opened), false)};
                (*opened)->close();
            }
        }
    }

    const auto location = bootCacheLocation(volume);
    if (!location || !fileExists(*location)) return std::nullopt;
    Handle copy = openReadOnly(*location);
    if (!copy) return std::nullopt;
    return Lookup{adoptReadHandle(key, std::move(copy), true)};
}

void MemberIndexHandles::noteMemberIndexReadOutcome(const Volume& volume, bool answered) {
    const std::string key = volumeKey(volume);
    Handle evicted;
    {
        std::lock_guard lock(mutex_);
        if (!memberReadFallbackVolumes_.contains(key)) return;
        const auto handle = memberReadIndex_.find(key);
        if (handle == memberReadIndex_.end()) return;
        if (answered) {
            memberReadEmptyStreak_.erase(key);
            return;
        }
        if (++memberReadEmptyStreak_[key] < kEvictAfterEmptyReads) return;
        memberReadEmptyStreak_.erase(key);
        memberReadFallbackVolumes_.erase(key);
        evicted = std::move(handle->second);
        memberReadIndex_.erase(handle);
    }
    if (options_.breadcrumb)
        options_.breadcrumb("member index — evicted " + key + "'s parked cache-fallback handle after " +
                                std::to_string(kEvictAfterEmptyReads) + " consecutive empty reads; " +
                                "the next lookup retries the canonical",
                            std::chrono::system_clock::now());
    evicted.reset();
}

MemberIndexHandles::Handle MemberIndexHandles::openWriteHandle(const Volume& volume) {
    Handle db;
    try {
        if (options_.openIndexDatabase) db = options_.openIndexDatabase(volume.value_or("/"));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!db) return nullptr;
    if (db->isReadOnly() || db->isInMemory()) {
        db->close();
        return nullptr;
    }
    try {
        db->runMigrations();
    } catch (const std::exception&) {
        db->close();
        return nullptr;
    }
    return db;
}

std::shared_ptr<Database> MemberIndexHandles::openMemberWriteIndex(const Volume& volume) {
    const std::string key = volumeKey(volume);
    std::promise<Handle> promise;
    std::shared_future<Handle> inFlight;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = memberWriteIndex_.find(key); it != memberWriteIndex_.end()) return it->second;
        if (const auto it = memberWriteIndexTasks_.find(key); it != memberWriteIndexTasks_.end()) {
            inFlight = it->second.result;
        } else {
            id = ++nextWriteOpen_;
            memberWriteIndexTasks_[key] = WriteOpen{id, promise.get_future().share()};
        }
    }
    if (inFlight.valid()) return inFlight.get();
    Handle db = openWriteHandle(volume);
    {
        std::lock_guard lock(mutex_);
        // A release meanwhile dropped this open: its handle is the caller's alone.
        if (const auto it = memberWriteIndexTasks_.find(key); it != memberWriteIndexTasks_.end() && it->second.id == id) {
            memberWriteIndexTasks_.erase(it);
            if (db) memberWriteIndex_[key] = db;
        }
    }
    promise.set_value(db);
    return db;
}

void MemberIndexHandles::releaseMemberWriteIndexes() {
    std::vector<Handle> handles;
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, handle] : memberWriteIndex_)
            handles.push_back(std::move(handle));
        for (auto& [key, handle] : memberReadIndex_)
            handles.push_back(std::move(handle));
        memberWriteIndex_.clear();
        memberWriteIndexTasks_.clear();
        memberReadIndex_.clear();
        memberReadFallbackVolumes_.clear();
        primaryIsIndexMemo_.clear();
        memberReadEmptyStreak_.clear();
    }
    closeInOrder(handles);
}

void MemberIndexHandles::drainMemberIndexHandles(const fs::path& volume) {
    const std::string key = standardizedPath(volume);
    std::vector<Handle> handles;
    {
        std::lock_guard lock(mutex_);
        for (auto* map : {&memberReadIndex_, &memberWriteIndex_}) {
            if (const auto it = map->find(key); it != map->end()) {
                handles.push_back(std::move(it->second));
                map->erase(it);
            }
        }
        memberReadFallbackVolumes_.erase(key);
        memberReadEmptyStreak_.erase(key);
        const std::string suffix = "|" + key;
        std::erase_if(primaryIsIndexMemo_, [&](const auto& entry) { return entry.first.ends_with(suffix); });
    }
    IndexPlacementPolicy::forgetFsType(volume);
    closeInOrder(handles);
}

void MemberIndexHandles::startMemberHandleUnmountWatch() {
    std::lock_guard lock(watchMutex_);
    if (unmountWatch_) return;
    unmountWatch_ = std::make_unique<core::MountTableWatcher>(
        locator(), [this](const std::vector<fs::path>& mountPoints) {
            for (const auto& mountPoint : mountPoints)
                drainMemberIndexHandles(mountPoint);
        });
}

} // namespace quillon::index
