#include "core/palette/LogSelectorProfileStore.h"
#include "core/time/UnixTime.h"

#include "core/platform/AppPaths.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Log.h"
#include "core/palette/ProfileDocumentError.h"
#include "core/common/Text.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>
#include <utility>

namespace quillon::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfileExtension = "quillprofile";
constexpr std::string_view kBundleExtension = "quillbundle";

bool hasExtension(const fs::path& file, std::string_view extension) {
    std::string ext = file.extension().string();
    if (ext.empty()) return false;
    return text::lowercased(std::string_view(ext).substr(1)) == extension;
}

// The folder's files with the extension, by file name (code point order after canonical composition).
// Listing errors propagate.
std::vector<fs::path> listFiles(const fs::path& folder, std::string_view extension) {
    std::vector<std::pair<std::string, fs::path>> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!hasExtension(entry.path(), extension)) continue;
        found.emplace_back(text::nfc(entry.path().filename().string()), entry.path());
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> files;
    files.reserve(found.size());
    for (auto& [name, path] : found)
        files.push_back(std::move(path));
    return files;
}

void report(std::vector<LogSelectorProfileStore::LoadIssue>* issues, const fs::path& file,
            std::string fault) {
    log::warning("[profiles] passing over {}: {}", file.string(), fault);
    if (issues) issues->push_back({file, std::move(fault)});
}

void report(std::vector<LogSelectorProfileStore::LoadIssue>* issues, const fs::path& file,
            const FileError& e) {
    report(issues, file, e.operation() + ": " + std::generic_category().message(e.errorNumber()));
}

void report(std::vector<LogSelectorProfileStore::LoadIssue>* issues, const fs::path& file,
            const ProfileDocumentError& e) {
    report(issues, file, (e.keyPath().empty() ? std::string("document") : e.keyPath()) + ": " + e.fault());
}


} // namespace

LogSelectorProfileStore::LogSelectorProfileStore(std::optional<fs::path> directory,
                                                 std::optional<fs::path> legacyBundleDirectory)
    : directory(directory ? std::move(*directory) : AppPaths::applicationSupport() / "LogSelectorProfiles"),
      legacyBundleDirectory(legacyBundleDirectory ? std::move(*legacyBundleDirectory)
                                                  : AppPaths::applicationSupport() / "PresetBundles") {}

std::string LogSelectorProfileStore::fileStem(std::string_view id) {
    std::string stem = FieldDef::slug(id);
    return stem.empty() ? std::string("profile") : stem;
}

fs::path LogSelectorProfileStore::fileURL(std::string_view id) const {
    return directory / (fileStem(id) + "." + std::string(kProfileExtension));
}

void LogSelectorProfileStore::ensureDirectory() const {
    fs::create_directories(directory);
}

std::vector<LogSelectorProfile> LogSelectorProfileStore::userProfiles(std::vector<LoadIssue>* issues) const {
    ensureDirectory();
    std::vector<LogSelectorProfile> profiles;
    for (const auto& file : listFiles(directory, kProfileExtension)) {
        LogSelectorProfile profile;
        try {
            profile = LogSelectorProfile::read(file);
        } catch (const FileError& e) {
            report(issues, file, e);
            continue;
        } catch (const ProfileDocumentError& e) {
            report(issues, file, e);
            continue;
        }
        const std::string fileName = file.filename().string();
        if (fileStem(profile.id) != FieldDef::slug(file.stem().string())) {
            log::info("LogSelectorProfileStore: skipping {} \u2014 body id {} disagrees with the filename",
                      fileName, profile.id);
            if (issues) issues->push_back({file, "body id " + profile.id + " disagrees with the filename"});
            continue;
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

std::vector<PresetBundle> LogSelectorProfileStore::legacyUserBundles(std::vector<LoadIssue>* issues) const {
    std::vector<PresetBundle> bundles;
    if (!legacyBundleDirectory) return bundles;
    std::vector<fs::path> files;
    try {
        files = listFiles(*legacyBundleDirectory, kBundleExtension);
    } catch (const fs::filesystem_error&) {
        return bundles; // usually: no legacy folder
    }
    for (const auto& file : files) {
        try {
            PresetBundle bundle = PresetBundle::read(file);
            bundle.isBuiltin = false;
            bundles.push_back(std::move(bundle));
        } catch (const FileError& e) {
            report(issues, file, e);
        } catch (const ProfileDocumentError& e) {
            report(issues, file, e);
        }
    }
    return bundles;
}

std::vector<LogSelectorProfile> LogSelectorProfileStore::loadAll(std::vector<LoadIssue>* issues) const {
    std::vector<LogSelectorProfile> users = userProfiles(issues);
    std::set<std::string> ids;
    for (const auto& p : users)
        ids.insert(text::nfc(p.id));

    std::vector<LogSelectorProfile> legacy;
    for (const auto& bundle : legacyUserBundles(issues)) {
        LogSelectorProfile converted = DefaultLogSelectorProfiles::migrate(bundle);
        if (!ids.insert(text::nfc(converted.id)).second) continue;
        legacy.push_back(std::move(converted));
    }

    std::vector<LogSelectorProfile> all;
    for (auto& builtin : DefaultLogSelectorProfiles::all())
        if (!ids.contains(text::nfc(builtin.id))) all.push_back(std::move(builtin));
    for (auto& p : legacy)
        all.push_back(std::move(p));
    for (auto& p : users)
        all.push_back(std::move(p));
    return all;
}

fs::path LogSelectorProfileStore::save(const LogSelectorProfile& profile, bool stampUpdatedAt) const {
    if (profile.isBuiltin) throw LogSelectorProfileStoreError::cannotMutateBuiltin(profile.name);
    ensureDirectory();
    LogSelectorProfile copy = profile;
    if (stampUpdatedAt) copy.updatedAt = unixSeconds();
    const fs::path target = fileURL(profile.id);
    copy.write(target);
    return target;
}

void LogSelectorProfileStore::deleteProfile(std::string_view id) const {
    const fs::path target = fileURL(id);
    if (fs::exists(fs::symlink_status(target))) fs::remove(target);
}

LogSelectorProfile LogSelectorProfileStore::duplicate(const LogSelectorProfile& profile,
                                                      std::string_view newName) const {
    LogSelectorProfile copy = profile;
    copy.id = FieldDef::slug(newName);
    copy.name = std::string(newName);
    copy.isBuiltin = false;
    return copy;
}

LogSelectorProfile LogSelectorProfileStore::imported(const fs::path& file) const {
    LogSelectorProfile profile = LogSelectorProfile::read(file);
    profile.isBuiltin = false;
    return profile;
}

void LogSelectorProfileStore::exportProfile(const LogSelectorProfile& profile, const fs::path& file) const {
    profile.write(file);
}

} // namespace quillon::core
