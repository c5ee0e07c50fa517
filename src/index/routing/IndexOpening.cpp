#include "index/routing/IndexOpening.h"

#include "core/common/Log.h"
#include "core/concurrency/Deadline.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/lease/IndexLease.h"
#include "index/routing/IndexLocator.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/routing/SeedWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <system_error>
#include <variant>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::duration<double> kLeaseSettle{0.3};
constexpr std::chrono::duration<double> kLeaseHeartbeat{30.0};
constexpr std::string_view kDash = "\xE2\x80\x94";

// The result of the bounded lease and open of a canonical index; none covers every other outcome.
struct Opened {
    std::shared_ptr<Database> database;
};
struct Denied {
    std::optional<std::string> holderName;
};
using CanonicalOpen = std::variant<Opened, Denied>;

core::VolumeLocator& locatorOf(const IndexOpenContext& context) {
    return context.locator ? *context.locator : core::VolumeLocator::shared();
}

std::shared_ptr<IndexLeaseFileSystem> leaseFileSystemOf(const IndexOpenContext& context) {
    if (context.leaseFileSystem) return context.leaseFileSystem;
    return std::make_shared<DiskIndexLeaseFileSystem>();
}

void showStatus(const IndexOpenContext& context, const std::string& text) {
    if (context.status) context.status(text);
}

void createFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
}

// Opens a file of the boot disk (or a multi-root copy) writable, without a lease; throws on failure.
std::shared_ptr<Database> openWithoutLease(const fs::path& file) {
    createFolder(file.parent_path());
    return std::make_shared<Database>(file, Database::Options{});
}

std::string pathText(const fs::path& root) {
    return standardizedPath(root);
}

bool isWarm(const fs::path& copy) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(copy, ec);
    return !ec && size > IndexOpening::kWarmCopyBytes;
}

// This machine's lease identity; none when its host id cannot be kept.
std::optional<IndexLeaseIdentity> thisMachine() {
    try {
        return IndexLeaseIdentity::current();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

fs::path bootDiskCopy(const fs::path& root, const IndexOpenContext& context) {
    return IndexLocator::cacheURL(IndexLocator::key(root, &locatorOf(context)));
}

// Seeds the boot-disk copy from the share under the canonical index's lease, held only for the copy.
bool seedUnderLease(const fs::path& canonical, const fs::path& cache, const IndexLeaseIdentity& identity,
                    const std::shared_ptr<IndexLeaseFileSystem>& fileSystem, SeedWindow* window) {
    try {
        auto acquisition = IndexLease::acquire(IndexLocator::lockURL(canonical), identity, fileSystem, {},
                                               kLeaseSettle, kLeaseHeartbeat, {});
        auto* acquired = std::get_if<IndexLease::Acquired>(&acquisition);
        if (!acquired) return false;
        bool seeded = false;
        try {
            seeded = IndexLocator::seedCacheFromCanonical(canonical, cache, window);
        } catch (const std::exception&) {
            seeded = false;
        }
        acquired->lease->release();
        return seeded;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<Database> openBootDiskCopy(const fs::path& root, const fs::path& cache) {
    try {
        auto database = openWithoutLease(cache);
        core::log::info("Quillon: network volume {} {} session index on the local cache DB (\xC2\xA7"
                        "79f)",
                        fs::path(pathText(root)).filename().string(), kDash);
        return database;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A network share: its boot-disk copy, seeded once from the share when missing or small.
std::shared_ptr<Database> openOnBootDisk(const fs::path& root, const fs::path& canonical,
                                         const IndexOpenContext& context) {
    const fs::path cache = bootDiskCopy(root, context);
    if (isWarm(cache)) return openBootDiskCopy(root, cache);
    const auto identity = thisMachine();
    auto window = std::make_shared<SeedWindow>();
    std::optional<bool> seeded;
    if (identity) {
        try {
            seeded = core::Deadline::bounded(
                context.seedSeconds,
                [canonical, cache, identity = *identity, fileSystem = leaseFileSystemOf(context), window] {
                    return seedUnderLease(canonical, cache, identity, fileSystem, window.get());
                });
        } catch (const std::exception&) {
            seeded.reset();
        }
    }
    // A copy still running past its limit never takes the name of the file about to be opened.
    window->close();
    if (seeded.value_or(false))
        core::log::info("Quillon: seeded the local index cache for {} from its on-share canonical (one-time)",
                        pathText(root));
    return openBootDiskCopy(root, cache);
}

std::shared_ptr<Database> openFallback(const fs::path& root, const IndexOpenContext& context) {
    try {
        return openWithoutLease(bootDiskCopy(root, context));
    } catch (const std::exception&) {
    }
    try {
        auto database = Database::inMemory();
        core::log::warning(
            "Quillon: no index DB could be opened for {} {} running on a session-only in-memory "
            "index; metadata will not persist",
            pathText(root), kDash);
        showStatus(context, "Couldn't open a library index here \xE2\x80\x94 browsing works, but tags and "
                            "ratings won't be saved this session.");
        return database;
    } catch (const std::exception&) {
        core::log::error("Quillon: no index database at all for {}", pathText(root));
        return nullptr;
    }
}

std::optional<CanonicalOpen> leaseAndOpen(const fs::path& canonical, const IndexLeaseIdentity& identity,
                                          const std::shared_ptr<IndexLeaseFileSystem>& fileSystem,
                                          const IndexLease::OnLost& onLost) {
    createFolder(canonical.parent_path());
    auto acquisition = IndexLease::acquire(IndexLocator::lockURL(canonical), identity, fileSystem, {},
                                           kLeaseSettle, kLeaseHeartbeat, onLost);
    if (auto* denied = std::get_if<IndexLease::Denied>(&acquisition)) return Denied{denied->holderName};
    auto* acquired = std::get_if<IndexLease::Acquired>(&acquisition);
    if (!acquired) return std::nullopt;
    try {
        return Opened{std::make_shared<Database>(canonical, Database::Options{.lease = acquired->lease})};
    } catch (const std::exception&) {
        acquired->lease->release();
        return std::nullopt;
    }
}

std::shared_ptr<Database> openCanonical(const fs::path& root, const fs::path& canonical,
                                        const IndexOpenContext& context) {
    const auto identity = thisMachine();
    if (!identity) return openFallback(root, context);
    IndexLease::OnLost onLost = [leaseLost = context.leaseLost](const std::optional<std::string>& holder) {
        if (leaseLost) leaseLost(holder);
    };
    // A handle or lease that arrives after the limit is dropped where it lands; dropping the last
    // owner of a lease ends its heartbeat and removes its lock file.
    std::optional<std::optional<CanonicalOpen>> outcome;
    try {
        outcome = core::Deadline::bounded(
            context.canonicalSeconds,
            [canonical, identity = *identity, fileSystem = leaseFileSystemOf(context), onLost] {
                return leaseAndOpen(canonical, identity, fileSystem, onLost);
            });
    } catch (const std::exception&) {
        outcome.reset();
    }
    if (outcome && *outcome) {
        if (auto* opened = std::get_if<Opened>(&**outcome)) return opened->database;
        const auto& holder = std::get<Denied>(**outcome).holderName;
        const std::string name = holder.value_or("another machine");
        core::log::warning("Quillon: index lease for {} is held by {} {} using the machine-local cache DB",
                           canonical.string(), name, kDash);
        showStatus(context, "Library index in use by " + name +
                                " \xE2\x80\x94 using a local snapshot; edits still sync via sidecars.");
    }
    return openFallback(root, context);
}

std::optional<std::vector<std::string>> walkForIndexes(const fs::path& start, const std::atomic<bool>& stop) {
    std::vector<std::string> found;
    // Depth first, each folder's entries in the order the folder lists them.
    std::vector<std::vector<fs::path>> stack;
    const auto list = [&](const fs::path& folder) {
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        std::reverse(entries.begin(), entries.end());
        stack.push_back(std::move(entries));
    };
    list(start);
    while (!stack.empty()) {
        if (stop.load(std::memory_order_relaxed)) return std::nullopt;
        auto& level = stack.back();
        if (level.empty()) {
            stack.pop_back();
            continue;
        }
        const fs::path entry = std::move(level.back());
        level.pop_back();
        std::error_code ec;
        if (entry.filename() == ".quillon") {
            if (fs::exists(entry / "index.db", ec)) found.push_back(standardizedPath(entry / "index.db"));
            continue;
        }
        if (fs::is_directory(fs::symlink_status(entry, ec))) list(entry);
    }
    return found;
}

} // namespace

std::shared_ptr<Database> IndexOpening::openIndexDatabase(const fs::path& root,
                                                          const IndexOpenContext& context) {
    auto& locator = locatorOf(context);
    const fs::path canonical = IndexLocator::canonicalIndexURL(root, &locator);
    const auto fsType = IndexPlacementPolicy::fsTypeName(root, &locator);
    const auto& defaults = context.defaults ? *context.defaults : core::UserDefaults::standard();
    const bool networkShare =
        IndexPlacementPolicy::prefersBootCache(fsType) && !IndexPlacementPolicy::overriddenToShare(defaults);
    if (networkShare)
        if (auto database = openOnBootDisk(root, canonical, context)) return database;
    return openCanonical(root, canonical, context);
}

std::shared_ptr<Database> IndexOpening::openIndexDatabase(const std::vector<fs::path>& roots,
                                                          const IndexOpenContext& context) {
    if (roots.empty()) return nullptr;
    if (roots.size() == 1) return openIndexDatabase(roots.front(), context);
    auto& locator = locatorOf(context);
    std::set<std::optional<std::string>> volumes;
    for (const auto& root : roots) {
        const auto volume = IndexLocator::volumeRoot(root, &locator);
        volumes.insert(volume ? std::optional(standardizedPath(*volume)) : std::nullopt);
    }
    if (volumes.size() == 1 && IndexLocator::volumeRoot(roots.front(), &locator))
        return openIndexDatabase(roots.front(), context);
    try {
        return openWithoutLease(IndexLocator::multiRootCacheURL(roots));
    } catch (const std::exception&) {
        return openIndexDatabase(roots.front(), context);
    }
}

std::optional<std::vector<std::string>> IndexOpening::discoverQuillIndexDBs(const fs::path& root,
                                                                            double deadlineSeconds) {
    // The walk ends at its limit rather than going on as an abandoned thread.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<std::optional<std::vector<std::string>>> result;
    try {
        result = core::Deadline::bounded(deadlineSeconds, [start = fs::path(standardizedPath(root)), stop] {
            return walkForIndexes(start, *stop);
        });
    } catch (const std::exception&) {
        result.reset();
    }
    stop->store(true);
    if (!result || !*result) return std::nullopt;
    return std::move(**result);
}

IndexOpening::Notice IndexOpening::noteIndexLeaseLost(const std::optional<std::string>& holderName) {
    const std::string name = holderName.value_or("Another machine");
    return {"Quillon: lost the library index lease to " + name + " mid-session",
            name + " took over the shared library index \xE2\x80\x94 reopen the folder to avoid conflicting "
                   "edits."};
}

} // namespace quillon::index
