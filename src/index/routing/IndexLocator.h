#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {
class VolumeLocator;
}

namespace quillon::index {

class SeedWindow;

// Where a volume's index, lease and vault manifest live: on the volume (R/".quillon/index.db"), or as
// a copy in the user's cache folder (Quillon/vault-dbs) named by a hash of the volume root's path.
// Volumes are found through the VolumeLocator (`locator` defaults to the shared one).
struct IndexLocator {
    // The volume holding `url`, standardized; none when the locator knows none.
    static std::optional<std::filesystem::path> volumeRoot(const std::filesystem::path& url,
                                                           core::VolumeLocator* locator = nullptr);
    // volumeRoot, or the URL itself.
    static std::filesystem::path key(const std::filesystem::path& url,
                                     core::VolumeLocator* locator = nullptr);
    static std::filesystem::path canonicalIndexURL(const std::filesystem::path& url,
                                                   core::VolumeLocator* locator = nullptr);
    static std::filesystem::path cacheURL(const std::filesystem::path& volumeRoot);
    // The cache name hashed from key(url).
    static std::filesystem::path cacheFallbackURL(const std::filesystem::path& url,
                                                  core::VolumeLocator* locator = nullptr);
    // One file for a set of roots in any order.
    static std::filesystem::path multiRootCacheURL(const std::vector<std::filesystem::path>& roots);
    static std::filesystem::path lockURL(const std::filesystem::path& indexDB);
    // core::AppPaths::caches()/"vault-dbs"; not created here.
    static std::filesystem::path cacheDBDirectory();
    // Copies the canonical index (its log included, read through a read-only connection) to `cache`
    // once, when no good copy exists there. Call it while holding the canonical index's lease. The copy
    // is written to a sibling temporary and renamed into place only while `window` (when given) is
    // open; otherwise the temporary is deleted and the answer is false. Stale "-wal"/"-shm" companions
    // of the cache file are deleted before it is replaced, so SQLite never replays them into the copy.
    static bool seedCacheFromCanonical(const std::filesystem::path& canonical,
                                       const std::filesystem::path& cache, SeedWindow* window = nullptr);

    static std::filesystem::path cacheManifestURL(const std::filesystem::path& root,
                                                  core::VolumeLocator* locator = nullptr);
    static std::filesystem::path manifestWriteURL(const std::filesystem::path& root,
                                                  const std::optional<std::string>& fsTypeName,
                                                  bool overriddenToShare,
                                                  core::VolumeLocator* locator = nullptr);
    static std::vector<std::filesystem::path> manifestReadURLs(const std::filesystem::path& root,
                                                               const std::optional<std::string>& fsTypeName,
                                                               bool overriddenToShare,
                                                               core::VolumeLocator* locator = nullptr);

    // FNV-1a 64-bit of the UTF-8 bytes, lower-case hex without leading zeros.
    static std::string hashName(std::string_view text);
};

} // namespace quillon::index
