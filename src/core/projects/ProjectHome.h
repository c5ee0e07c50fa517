#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Where a project file lives: on a volume (its ".quillon/projects" folder, so the project travels with
// the media) or in the application folder (its "projects" folder, available while volumes are away).
struct ProjectHome {
    enum class Kind {
        appFolder, // "appFolder"
        volume,    // "volume"
    };

    Kind kind = Kind::appFolder;
    std::optional<std::filesystem::path> root; // the volume root; absent for the application folder

    // The home of a volume root: the path made absolute, dot segments resolved, no trailing slash.
    static ProjectHome volume(const std::filesystem::path& root);
    static const ProjectHome appFolder;

    bool travelsWithMedia() const { return kind == Kind::volume; }
    bool survivesDisconnection() const { return kind == Kind::appFolder; }

    // The application's folder ($XDG_DATA_HOME/Quillon) and its "projects" folder.
    static std::filesystem::path appSupportDirectory();
    static std::filesystem::path appFolderProjectsDirectory();
    // root/.quillon/projects for a volume ("/" when the root is absent), the app folder's "projects".
    std::filesystem::path projectsDirectory() const;
    // projectsDirectory()/<lower-case id>.json; nothing for an id that cannot name a file.
    std::optional<std::filesystem::path> url(std::string_view projectID) const;

    // "app", or "volume:" followed by the root path.
    std::string storageKey() const;
    // "app" exactly, or "volume:" followed by an absolute path; anything else gives nothing.
    static std::optional<ProjectHome> fromStorageKey(std::string_view key);
    // "Quillon" for the application folder; the root's last component (its whole path when that is
    // empty) for a volume; "?" without a root.
    std::string displayName() const;

    bool operator==(const ProjectHome&) const = default;
};

inline const ProjectHome ProjectHome::appFolder{};

std::string_view toString(ProjectHome::Kind kind);
std::optional<ProjectHome::Kind> projectHomeKindFromString(std::string_view text);

// One string, the storage key. Reading a key that fromStorageKey refuses throws DecodingError
// "unknown project home <key>".
void to_json(nlohmann::json& j, const ProjectHome& home);
void from_json(const nlohmann::json& j, ProjectHome& home);

} // namespace quillon::core

template <> struct std::hash<quillon::core::ProjectHome> {
    std::size_t operator()(const quillon::core::ProjectHome& home) const noexcept {
        std::size_t h = std::hash<int>{}(static_cast<int>(home.kind));
        if (home.root)
            h ^= std::filesystem::hash_value(*home.root) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
