#pragma once

#include "core/projects/ClipProject.h"
#include "core/projects/ProjectHome.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// A project of a volume home as mirrored locally, with its home.
struct MirroredProject {
    ClipProject project;
    ProjectHome home;
    bool operator==(const MirroredProject&) const = default;
};

// A local copy, in the application folder, of every project whose home is a volume, with the home each
// belongs to ("homes.json": project id to storage key), so projects of volumes that are away can still be
// listed. Every operation reads the folder afresh and ignores file-system failures. Writing operations
// are serialised per folder across the process.
class ProjectMirrorStore {
public:
    static constexpr std::size_t maxProjects = 512;
    // $XDG_DATA_HOME/Quillon/project-mirror
    static std::filesystem::path defaultDirectory();

    // Touches nothing on disk.
    explicit ProjectMirrorStore(std::filesystem::path directory = defaultDirectory());

    const std::filesystem::path& directory() const { return directory_; }

    // Every readable copy that has a home, sorted by project id.
    std::vector<MirroredProject> all() const;
    // The canonical read of the copy of the id; the homes map is not consulted.
    std::optional<ClipProject> project(std::string_view id) const;
    std::optional<ProjectHome> home(std::string_view projectID) const;
    // Records the home and merges the project into its copy (stored copy first); volume homes only. The
    // copy is rewritten (and the folder pruned to 512 copies, oldest first) only when the merge changes it.
    // An id that cannot name a file is ignored.
    void mirror(const ClipProject& project, const ProjectHome& home) const;
    void mirror(const std::vector<ClipProject>& projects, const ProjectHome& home) const;
    // Deletes the copy and the homes entry of one project.
    void remove(std::string_view projectID) const;
    // Deletes the copies and homes entries of every project of one volume root.
    void removeAll(const std::filesystem::path& fromRoot) const;
    // Deletes every ".json" file of the folder, "homes.json" included; other files stay.
    void removeAll() const;

private:
    std::filesystem::path copyPath(std::string_view lowerID) const;
    std::filesystem::path homesPath() const { return directory_ / "homes.json"; }
    void pruneIfNeeded() const;

    std::filesystem::path directory_;
};

} // namespace quillon::core
