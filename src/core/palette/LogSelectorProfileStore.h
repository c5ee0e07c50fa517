#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LogSelectorProfileStoreError.h"
#include "core/palette/PresetBundle.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The user's logging profiles on disk, one ".quillprofile" document each, merged with the profiles
// converted from legacy preset bundles and with the built-in catalogue. Holds no state but its two
// folders; every call goes to the file system.
struct LogSelectorProfileStore {
    std::filesystem::path directory;
    std::optional<std::filesystem::path> legacyBundleDirectory;

    // A file that was passed over while loading, and why.
    struct LoadIssue {
        std::filesystem::path file;
        std::string fault;
    };

    // Missing folders default to "LogSelectorProfiles" and "PresetBundles" in the application's data
    // folder. Creates nothing.
    explicit LogSelectorProfileStore(
        std::optional<std::filesystem::path> directory = std::nullopt,
        std::optional<std::filesystem::path> legacyBundleDirectory = std::nullopt);

    // Built-ins not overridden by id, then converted legacy bundles not overridden, then every user
    // profile. A bad file is passed over (logged and added to `issues`); the rest still load. Throws
    // when the profile folder cannot be created or listed.
    std::vector<LogSelectorProfile> loadAll(std::vector<LoadIssue>* issues = nullptr) const;
    // The profiles of `directory` in file-name order.
    std::vector<LogSelectorProfile> userProfiles(std::vector<LoadIssue>* issues = nullptr) const;

    // Writes the profile's file (stamped with the current time when asked) and returns its path.
    // Throws LogSelectorProfileStoreError for a built-in profile, before touching the disk.
    std::filesystem::path save(const LogSelectorProfile& profile, bool stampUpdatedAt) const;
    // `directory` / slug of the id (or "profile") + ".quillprofile".
    std::filesystem::path fileURL(std::string_view id) const;
    // Removes the id's file when there is one.
    void deleteProfile(std::string_view id) const;
    // A user copy under a new name; writes nothing.
    LogSelectorProfile duplicate(const LogSelectorProfile& profile, std::string_view newName) const;
    // The profile of a document file, as a user profile; writes nothing.
    LogSelectorProfile imported(const std::filesystem::path& file) const;
    // Writes the profile document to `file` atomically, as it is.
    void exportProfile(const LogSelectorProfile& profile, const std::filesystem::path& file) const;

    // The stem of an id's file: its slug, or "profile" when the slug is empty.
    static std::string fileStem(std::string_view id);

private:
    std::vector<PresetBundle> legacyUserBundles(std::vector<LoadIssue>* issues) const;
    void ensureDirectory() const;
};

} // namespace quillon::core
