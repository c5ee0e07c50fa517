#include "index/routing/IndexLocator.h"
#include "index/db/StandardizedPath.h"

#include "core/common/Fnv1a.h"
#include "core/platform/AppPaths.h"
#include "core/platform/VolumeLocator.h"
#include "index/db/Database.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/routing/SeedWindow.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kSeedMinimumBytes = 4096;

core::VolumeLocator& orShared(core::VolumeLocator* locator) {
    return locator ? *locator : core::VolumeLocator::shared();
}

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

void removeCompanions(const fs::path& db) {
    removeQuietly(withSuffix(db, "-wal"));
    removeQuietly(withSuffix(db, "-shm"));
}

// A database file together with its companions, companions first so that a main file is never left
// beside a stale log.
void removeDatabaseFile(const fs::path& db) {
    removeCompanions(db);
    removeQuietly(db);
}

} // namespace

std::string IndexLocator::hashName(std::string_view text) {
    return fmt::format("{:x}", core::fnv1a64(text));
}

std::optional<fs::path> IndexLocator::volumeRoot(const fs::path& url, core::VolumeLocator* locator) {
    const auto volume = orShared(locator).volumeFor(url);
    if (!volume || volume->mountPoint.empty()) return std::nullopt;
    return fs::path(standardizedPath(volume->mountPoint));
}

fs::path IndexLocator::key(const fs::path& url, core::VolumeLocator* locator) {
    return volumeRoot(url, locator).value_or(url);
}

fs::path IndexLocator::canonicalIndexURL(const fs::path& url, core::VolumeLocator* locator) {
    return key(url, locator) / ".quillon" / "index.db";
}

fs::path IndexLocator::cacheDBDirectory() {
    return core::AppPaths::caches() / "vault-dbs";
}

fs::path IndexLocator::cacheURL(const fs::path& volumeRoot) {
    return cacheDBDirectory() / (hashName(standardizedPath(volumeRoot)) + ".sqlite3");
}

fs::path IndexLocator::cacheFallbackURL(const fs::path& url, core::VolumeLocator* locator) {
    return cacheDBDirectory() / (hashName(standardizedPath(key(url, locator))) + ".sqlite3");
}

fs::path IndexLocator::multiRootCacheURL(const std::vector<fs::path>& roots) {
    std::vector<std::string> paths;
    paths.reserve(roots.size());
    for (const auto& root : roots)
        paths.push_back(standardizedPath(root));
    std::sort(paths.begin(), paths.end());
    std::string joined;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += paths[i];
    }
    return cacheDBDirectory() / ("multi-" + hashName(joined) + ".sqlite3");
}

fs::path IndexLocator::lockURL(const fs::path& indexDB) {
    return indexDB.parent_path() / "index.lock";
}

bool IndexLocator::seedCacheFromCanonical(const fs::path& canonical, const fs::path& cache,
                                          SeedWindow* window) {
    std::error_code ec;
    if (!fs::exists(canonical, ec)) return false;
    const std::uintmax_t size = fs::file_size(canonical, ec);
    if (ec || size <= kSeedMinimumBytes) return false;

    if (fs::exists(cache, ec)) {
        const std::uintmax_t cached = fs::file_size(cache, ec);
        if (!ec && cached > kSeedMinimumBytes) return false;
    }
    fs::create_directories(cache.parent_path(), ec);

    const fs::path temporary = withSuffix(cache, ".octmp");
    try {
        Database source(canonical, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
        source.backupTo(temporary);
    } catch (const std::exception&) {
        removeDatabaseFile(temporary);
        return false;
    }
    removeCompanions(temporary);

    // A "-wal" left by a crashed session would be replayed into the new copy: gone before the copy
    // takes the name, and the main file appears whole.
    bool placed = false;
    const auto place = [&] {
        removeDatabaseFile(cache);
        fs::rename(temporary, cache, ec);
        placed = !ec;
    };
    if (window)
        window->placeWhileOpen(place);
    else
        place();
    if (!placed) {
        removeDatabaseFile(temporary);
        return false;
    }
    return true;
}

fs::path IndexLocator::cacheManifestURL(const fs::path& root, core::VolumeLocator* locator) {
    return cacheDBDirectory() / (hashName(standardizedPath(key(root, locator))) + ".vault.json");
}

fs::path IndexLocator::manifestWriteURL(const fs::path& root, const std::optional<std::string>& fsTypeName,
                                        bool overriddenToShare, core::VolumeLocator* locator) {
    const fs::path onVolume = root / ".quillon" / "vault.json";
    if (!IndexPlacementPolicy::prefersBootCache(fsTypeName) || overriddenToShare) return onVolume;
    return cacheManifestURL(root, locator);
}

std::vector<fs::path> IndexLocator::manifestReadURLs(const fs::path& root,
                                                     const std::optional<std::string>& fsTypeName,
                                                     bool overriddenToShare, core::VolumeLocator* locator) {
    const fs::path onVolume = root / ".quillon" / "vault.json";
    if (!IndexPlacementPolicy::prefersBootCache(fsTypeName) || overriddenToShare) return {onVolume};
    return {cacheManifestURL(root, locator), onVolume};
}

} // namespace quillon::index
