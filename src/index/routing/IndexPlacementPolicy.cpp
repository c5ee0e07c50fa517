#include "index/routing/IndexPlacementPolicy.h"
#include "index/db/StandardizedPath.h"

#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "index/routing/IndexLocator.h"

#include <map>
#include <mutex>

namespace quillon::index {
namespace {

struct FsTypeMemo {
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> types;
};

FsTypeMemo& memo() {
    static FsTypeMemo instance;
    return instance;
}

} // namespace

const std::set<std::string, std::less<>>& IndexPlacementPolicy::networkFilesystemTypes() {
    static const std::set<std::string, std::less<>> types{"smbfs",  "lifs",    "cifs",   "nfs",    "afpfs",
                                                          "webdav", "macfuse", "fusefs", "fuse-t", "ftp"};
    return types;
}

std::optional<std::string> IndexPlacementPolicy::fsTypeName(const std::filesystem::path& url,
                                                            core::VolumeLocator* locator) {
    const std::string key = standardizedPath(url);
    {
        std::lock_guard guard(memo().lock);
        if (const auto it = memo().types.find(key); it != memo().types.end()) return it->second;
    }
    core::VolumeLocator& volumes = locator ? *locator : core::VolumeLocator::shared();
    const auto volume = volumes.volumeFor(key);
    if (!volume || !volume->mounted || volume->fsType.empty()) return std::nullopt;
    std::lock_guard guard(memo().lock);
    memo().types[key] = volume->fsType;
    return volume->fsType;
}

void IndexPlacementPolicy::forgetFsType(const std::filesystem::path& url) {
    const std::string key = standardizedPath(url);
    std::lock_guard guard(memo().lock);
    memo().types.erase(key);
}

bool IndexPlacementPolicy::prefersBootCache(const std::optional<std::string>& fsTypeName) {
    if (!fsTypeName) return true;
    return networkFilesystemTypes().contains(*fsTypeName) ||
           core::VolumeLocator::isNetworkFileSystemType(*fsTypeName);
}

bool IndexPlacementPolicy::overriddenToShare(const core::UserDefaults& defaults) {
    return defaults.boolOr(kIndexOnNetworkShareKey, false);
}

} // namespace quillon::index
