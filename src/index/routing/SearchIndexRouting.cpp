#include "index/routing/SearchIndexRouting.h"
#include "index/db/StandardizedPath.h"

#include "index/routing/IndexLocator.h"

namespace quillon::index {

bool SearchIndexRouting::index(const std::filesystem::path& at,
                               const std::optional<std::filesystem::path>& serves,
                               core::VolumeLocator* locator) {
    const std::string indexPath = standardizedPath(at);
    const std::filesystem::path root = serves.value_or(std::filesystem::path("/"));
    if (standardizedPath(std::filesystem::path(standardizedPath(root)) /
                                       ".quillon" / "index.db") == indexPath)
        return true;
    const std::filesystem::path copy =
        IndexLocator::cacheDBDirectory() /
        (IndexLocator::hashName(standardizedPath(IndexLocator::key(root, locator))) +
         ".sqlite3");
    return standardizedPath(copy) == indexPath;
}

bool SearchIndexRouting::isMultiRootIndex(const std::filesystem::path& url) {
    const std::string name = url.filename().string();
    return name.starts_with("multi-") && name.ends_with(".sqlite3") &&
           standardizedPath(url.parent_path()) ==
               standardizedPath(IndexLocator::cacheDBDirectory());
}

SearchIndexRouting::Plan SearchIndexRouting::plan(const std::vector<std::string>& keys,
                                                  const std::map<std::string, bool>& primaryServes) {
    if (keys.empty()) return Plan{true, {}};
    if (keys.size() == 1) {
        const auto it = primaryServes.find(keys.front());
        if (it != primaryServes.end() && it->second) return Plan{true, {}};
        return Plan{false, keys};
    }
    return Plan{false, keys};
}

} // namespace quillon::index
