#include "core/projects/ProjectHome.h"

#include "core/platform/AppPaths.h"
#include "core/projects/ClipProject.h"
#include "core/common/DecodingError.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace fs = std::filesystem;

namespace {

fs::path standardized(const fs::path& path) {
    std::error_code ec;
    fs::path out = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) out = path;
    out = out.lexically_normal();
    std::string text = out.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

} // namespace

ProjectHome ProjectHome::volume(const fs::path& root) {
    return ProjectHome{Kind::volume, standardized(root)};
}

fs::path ProjectHome::appSupportDirectory() {
    return AppPaths::applicationSupport();
}

fs::path ProjectHome::appFolderProjectsDirectory() {
    return appSupportDirectory() / "projects";
}

fs::path ProjectHome::projectsDirectory() const {
    if (kind == Kind::appFolder) return appFolderProjectsDirectory();
    return ClipProject::projectsDirectory(root.value_or(fs::path("/")));
}

std::optional<fs::path> ProjectHome::url(std::string_view projectID) const {
    const std::string lower = text::lowercased(projectID);
    if (!ClipProject::isStorableID(lower)) return std::nullopt;
    return projectsDirectory() / (lower + ".json");
}

std::string ProjectHome::storageKey() const {
    if (kind == Kind::appFolder) return "app";
    return "volume:" + (root ? root->string() : std::string());
}

std::optional<ProjectHome> ProjectHome::fromStorageKey(std::string_view key) {
    if (key == "app") return appFolder;
    constexpr std::string_view prefix = "volume:";
    if (key.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view rest = key.substr(prefix.size());
    // A stored key always holds an absolute path; a relative one would depend on the working folder.
    if (rest.empty() || rest.front() != '/' || rest.find('\0') != std::string_view::npos) return std::nullopt;
    return volume(fs::path(std::string(rest)));
}

std::string ProjectHome::displayName() const {
    if (kind == Kind::appFolder) return "Quillon";
    if (!root) return "?";
    const std::string last = root->filename().string();
    return last.empty() ? root->string() : last;
}

std::string_view toString(ProjectHome::Kind kind) {
    return kind == ProjectHome::Kind::volume ? "volume" : "appFolder";
}

std::optional<ProjectHome::Kind> projectHomeKindFromString(std::string_view text) {
    if (text == "appFolder") return ProjectHome::Kind::appFolder;
    if (text == "volume") return ProjectHome::Kind::volume;
    return std::nullopt;
}

void to_json(nlohmann::json& j, const ProjectHome& home) {
    j = home.storageKey();
}

void from_json(const nlohmann::json& j, ProjectHome& home) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("project home: not a string");
    const std::string key = j.get<std::string>();
    const auto parsed = ProjectHome::fromStorageKey(key);
    if (!parsed) throw DecodingError::dataCorrupted("unknown project home " + key);
    home = *parsed;
}

} // namespace quillon::core
