#include "index/routing/SearchScopeUniverse.h"
#include "index/db/StandardizedPath.h"

#include "index/routing/IndexLocator.h"

#include <set>

namespace quillon::index {

std::vector<std::string>
SearchScopeUniverse::everywhereKeys(const std::vector<std::string>& sessionKeys,
                                    const std::vector<std::filesystem::path>& mountedVolumeRoots,
                                    const std::function<bool(const std::filesystem::path&)>& hasIndex) {
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const std::string& key : sessionKeys) {
        const std::string compared = key.empty() ? "/" : key;
        if (seen.insert(compared).second) keys.push_back(key);
    }
    for (const auto& root : mountedVolumeRoots) {
        const std::string path = root.empty() ? std::string() : standardizedPath(root);
        if (path.empty() || seen.contains(path)) continue;
        if (hasIndex && hasIndex(root)) {
            seen.insert(path);
            keys.push_back(path);
        }
    }
    return keys;
}

bool SearchScopeUniverse::indexExists(const std::filesystem::path& volumeRoot,
                                      const std::function<bool(const std::string&)>& fileExists) {
    if (!fileExists) return false;
    if (fileExists(IndexLocator::cacheURL(volumeRoot).string())) return true;
    return fileExists((volumeRoot / ".quillon" / "index.db").string());
}

} // namespace quillon::index
