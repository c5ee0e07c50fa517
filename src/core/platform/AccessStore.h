#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

class UserDefaults;

// The user's folder grants, kept across launches in the user defaults under one key, oldest first.
// A grant records the folder's path and its volume's identity; resolving one checks, under a time
// limit, that the folder still exists. "Access" to a folder means it can be opened for listing.
// Thread-safe: changes to the stored list are serialised, and resolution merges whatever was added
// or removed while it ran.
class AccessStore {
public:
    static constexpr std::string_view kGrantedBookmarksKey = "Quillon.grantedBookmarks";
    static constexpr std::string_view kProjectRootBookmarksKey = "Quillon.projectRootBookmarks";
    static constexpr std::string_view kLegacyPinnedFoldersKey = "Quillon.pinnedFolders";
    // Time allowed for the existence check when a grant is made.
    static constexpr double kGrantCheckSeconds = 3.0;

    // Reads and writes nothing; `defaults` must outlive the store.
    AccessStore(UserDefaults& defaults, std::string key);

    // Grants the folder (its absolute, lexically normal path, which is returned). A folder that does
    // not exist is returned and accessed if possible but not stored.
    std::filesystem::path add(const std::filesystem::path& folder);
    // Drops every grant of the folder and the access this store started for it.
    void remove(const std::filesystem::path& folder);
    // Drops every grant (the key disappears) and every access this store started.
    void removeAll();
    // Grants each path in order; returns one folder per path.
    std::vector<std::filesystem::path> migrateLegacyPins(const std::vector<std::string>& paths);
    // The one-time move of the older list of pinned-folder paths: grants them and deletes the key.
    // Empty when the key is absent.
    std::vector<std::filesystem::path>
    migrateLegacyPinsFromDefaults(std::string_view legacyKey = kLegacyPinnedFoldersKey);
    // Checks every stored grant, at most four at a time, each within `perItemSeconds`, and returns the
    // folders that still exist, in stored order. A grant that ran out of time stays stored; one whose
    // folder is gone stays unless `dropUnresolvable`; one whose volume identity changed is refreshed.
    std::vector<std::filesystem::path> resolveGrantedBounded(double perItemSeconds, bool dropUnresolvable);

    // Folders whose access this store started and has not stopped.
    std::set<std::filesystem::path> accessing() const;
    const std::string& defaultsKey() const { return key_; }

    // The path used to decide that two grants are the same folder: "/private/var/", "/private/tmp/"
    // and "/private/etc/" lose their "/private"; nothing else is normalised.
    static std::string canonicalPath(const std::filesystem::path& path);
    // Absolute and lexically normal, without a trailing separator.
    static std::filesystem::path standardized(const std::filesystem::path& path);

private:
    UserDefaults& defaults_;
    std::string key_;
    std::mutex listMutex_; // serialises read-change-write of the stored list (held across the write)
    mutable std::mutex accessMutex_;
    std::set<std::filesystem::path> accessing_;
};

} // namespace quillon::core
