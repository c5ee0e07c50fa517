#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quillon::core {
class UserDefaults;
class VolumeLocator;
} // namespace quillon::core

namespace quillon::index {

// Whether a volume keeps its index on the boot disk: remote file systems do (SQLite's locks and
// write-ahead log are not safe there) unless the user keeps it on the share.
struct IndexPlacementPolicy {
    static constexpr std::string_view kIndexOnNetworkShareKey = "Quillon.indexOnNetworkShare";

    // The named remote types; the mount table's remote types (VolumeLocator) count as well.
    static const std::set<std::string, std::less<>>& networkFilesystemTypes();
    // The mount table's type name of the file system holding `url`, memoised per standardized path
    // for the process; none (and nothing memoised) when the volume is not mounted.
    static std::optional<std::string> fsTypeName(const std::filesystem::path& url,
                                                 core::VolumeLocator* locator = nullptr);
    static void forgetFsType(const std::filesystem::path& url);
    // True for an unknown type and for remote types.
    static bool prefersBootCache(const std::optional<std::string>& fsTypeName);
    static bool overriddenToShare(const core::UserDefaults& defaults);
};

} // namespace quillon::index
