#include "core/projects/ProjectMirrorStore.h"

#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Log.h"
#include "core/projects/ProjectWriteLocks.h"
#include "core/common/Text.h"
#include "core/common/CanonicalText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <system_error>

namespace quillon::core {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHomesFile = "homes.json";

struct Homes {
    std::map<std::string, ProjectHome> byID;
    // "homes.json" is there but its bytes could not be read: it is never rewritten, so the entries it
    // holds are not lost to a passing I/O error.
    bool unreadable = false;
};

Homes readHomes(const fs::path& file) {
    Homes homes;
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFileIfExists(file);
    } catch (const FileError& e) {
        log::warning("[mirror] cannot read {}: {}", file.string(), e.what());
        homes.unreadable = true;
        return homes;
    }
    if (!bytes) return homes;
    const auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return homes;
    for (const auto& [key, v] : value->items())
        if (!v.is_string()) return homes;
    for (const auto& [key, v] : value->items())
        if (auto home = ProjectHome::fromStorageKey(v.get<std::string>()))
            homes.byID.insert_or_assign(text::lowercased(key), *home);
    return homes;
}

void writeHomes(const fs::path& directory, const Homes& homes) {
    const fs::path file = directory / kHomesFile;
    if (homes.unreadable) return;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (homes.byID.empty()) {
        fs::remove(file, ec);
        return;
    }
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [id, home] : homes.byID)
        object[id] = home.storageKey();
    try {
        atomicWriteFile(file, json::encode(object));
    } catch (const FileError& e) {
        log::warning("[mirror] cannot write {}: {}", file.string(), e.what());
    }
}

// The non-hidden entries of the folder whose extension is "json" in any case; "homes.json" only when
// asked for. Empty when the folder cannot be listed.
std::vector<fs::path> jsonEntries(const fs::path& directory, bool includeHomes) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (text::lowercased(path.extension().string()) != ".json") continue;
        if (!includeHomes && name == kHomesFile) continue;
        out.push_back(path);
    }
    return out;
}

struct Copy {
    std::optional<ClipProject> project;
    bool unreadable = false; // there, but its bytes could not be read
};

// The canonical read of a copy, telling an unreadable file apart from a missing or damaged one.
Copy readCopy(const fs::path& file) {
    Copy copy;
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFileIfExists(file);
    } catch (const FileError& e) {
        log::warning("[mirror] cannot read {}: {}", file.string(), e.what());
        copy.unreadable = true;
        return copy;
    }
    if (!bytes) return copy;
    auto decoded = ClipProject::decode(*bytes);
    if (decoded && ClipProject::acceptsCanonical(file, *decoded)) copy.project = std::move(decoded);
    return copy;
}

} // namespace

fs::path ProjectMirrorStore::defaultDirectory() {
    return ProjectHome::appSupportDirectory() / "project-mirror";
}

ProjectMirrorStore::ProjectMirrorStore(fs::path directory) : directory_(std::move(directory)) {}

fs::path ProjectMirrorStore::copyPath(std::string_view lowerID) const {
    return directory_ / (std::string(lowerID) + ".json");
}

std::vector<MirroredProject> ProjectMirrorStore::all() const {
    const auto entries = jsonEntries(directory_, false);
    if (entries.empty()) return {};
    const Homes homes = readHomes(homesPath());
    std::vector<MirroredProject> out;
    for (const fs::path& file : entries) {
        auto project = ClipProject::readCanonical(file);
        if (!project) continue;
        const auto home = homes.byID.find(project->id);
        if (home == homes.byID.end()) continue;
        out.push_back(MirroredProject{std::move(*project), home->second});
    }
    std::sort(out.begin(), out.end(), [](const MirroredProject& a, const MirroredProject& b) {
        return detail::canonicalLess(a.project.id, b.project.id);
    });
    return out;
}

std::optional<ClipProject> ProjectMirrorStore::project(std::string_view id) const {
    const std::string lower = text::lowercased(id);
    if (!ClipProject::isStorableID(lower)) return std::nullopt;
    return ClipProject::readCanonical(copyPath(lower));
}

std::optional<ProjectHome> ProjectMirrorStore::home(std::string_view projectID) const {
    const Homes homes = readHomes(homesPath());
    const auto it = homes.byID.find(text::lowercased(projectID));
    if (it == homes.byID.end()) return std::nullopt;
    return it->second;
}

void ProjectMirrorStore::mirror(const ClipProject& project, const ProjectHome& home) const {
    if (home.kind != ProjectHome::Kind::volume) return;
    const std::string lower = text::lowercased(project.id);
    // The id comes from documents of other machines: it must never name a file outside the folder.
    if (!ClipProject::isStorableID(lower)) {
        log::warning("[mirror] not mirroring project {:?}: its id cannot name a file", project.id);
        return;
    }
    const auto guard = ProjectWriteLocks::shared().lock(homesPath());
    Homes homes = readHomes(homesPath());
    homes.byID.insert_or_assign(project.id, home);

    const fs::path file = copyPath(lower);
    const Copy existing = readCopy(file);
    const ClipProject result = existing.project ? ClipProject::merged(*existing.project, project) : project;
    writeHomes(directory_, homes);
    if (existing.project && result == *existing.project) return;
    if (existing.unreadable) return; // never replace a copy whose bytes could not be read

    std::error_code ec;
    fs::create_directories(directory_, ec);
    try {
        atomicWriteFile(file, ClipProject::encode(result));
    } catch (const std::exception& e) {
        log::warning("[mirror] cannot write the copy of {}: {}", project.id, e.what());
    }
    pruneIfNeeded();
}

void ProjectMirrorStore::mirror(const std::vector<ClipProject>& projects, const ProjectHome& home) const {
    for (const ClipProject& project : projects)
        mirror(project, home);
}

void ProjectMirrorStore::pruneIfNeeded() const {
    std::vector<fs::path> entries = jsonEntries(directory_, false);
    if (entries.size() <= maxProjects) return;
    std::vector<std::pair<fs::file_time_type, fs::path>> dated;
    dated.reserve(entries.size());
    for (fs::path& file : entries) {
        std::error_code ec;
        auto time = fs::last_write_time(file, ec);
        if (ec) time = fs::file_time_type::min();
        dated.emplace_back(time, std::move(file));
    }
    // Newest first; equal times by name, so the choice is reproducible.
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.filename().native() < b.second.filename().native();
    });
    Homes homes = readHomes(homesPath());
    for (std::size_t i = maxProjects; i < dated.size(); ++i) {
        std::error_code ec;
        fs::remove(dated[i].second, ec);
        homes.byID.erase(text::lowercased(dated[i].second.stem().string()));
    }
    writeHomes(directory_, homes);
}

void ProjectMirrorStore::remove(std::string_view projectID) const {
    const std::string lower = text::lowercased(projectID);
    if (!ClipProject::isStorableID(lower)) return;
    const auto guard = ProjectWriteLocks::shared().lock(homesPath());
    std::error_code ec;
    fs::remove(copyPath(lower), ec);
    Homes homes = readHomes(homesPath());
    if (homes.byID.erase(lower) > 0) writeHomes(directory_, homes);
}

void ProjectMirrorStore::removeAll(const fs::path& fromRoot) const {
    const ProjectHome target = ProjectHome::volume(fromRoot);
    const auto guard = ProjectWriteLocks::shared().lock(homesPath());
    for (const auto& [id, home] : readHomes(homesPath()).byID) {
        if (home != target) continue;
        const std::string lower = text::lowercased(id);
        // Ids in "homes.json" are outside input too.
        if (!ClipProject::isStorableID(lower)) continue;
        std::error_code ec;
        fs::remove(copyPath(lower), ec);
    }
    Homes homes = readHomes(homesPath());
    std::erase_if(homes.byID, [&](const auto& entry) { return entry.second == target; });
    writeHomes(directory_, homes);
}

void ProjectMirrorStore::removeAll() const {
    const auto guard = ProjectWriteLocks::shared().lock(homesPath());
    for (const fs::path& file : jsonEntries(directory_, true)) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(file, ec))) continue; // only files are the mirror's
        fs::remove(file, ec);
    }
}

} // namespace quillon::core
