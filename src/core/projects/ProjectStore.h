#pragma once

#include "core/projects/ClipProject.h"
#include "core/projects/ProjectHome.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// Lists, reads and writes the project files of one home. Every write goes through upsert(), which holds
// the file's ProjectWriteLocks guard across its read, merge and write, so writes of one project are
// serialised however many stores or threads make them.
class ProjectStore {
public:
    static constexpr std::size_t maxProjectFiles = 512;

    explicit ProjectStore(ProjectHome home);
    // The store of ProjectHome::volume(root).
    explicit ProjectStore(const std::filesystem::path& root);

    const ProjectHome& home() const { return home_; }
    const std::optional<std::filesystem::path>& root() const { return home_.root; }
    std::filesystem::path directory() const { return home_.projectsDirectory(); }

    // The projects of the folder, sorted by id: at most 512 "*.json" files (first in name order), each
    // read canonically; hidden files and other names are ignored, a bad file is logged and skipped.
    // Never fails; an unlistable folder gives an empty list.
    std::vector<ClipProject> list() const;
    // The canonical read of the project's file; nothing when it is absent, unreadable, not a project,
    // filed under another name, or when the id cannot name a file.
    std::optional<ClipProject> read(std::string_view id) const;
    // Merges the project into its file (stored version first) and writes the result when it differs;
    // returns what is now on disk. A readable file holding another project is first moved aside as
    // "misfiled-<stem>-<8 chars>.bak"; a file that is not a project is replaced.
    // Throws ProjectError (invalidID) for an id that cannot name a file; FileError when the file exists
    // but cannot be read, when a foreign file cannot be moved aside, or when the write fails; ProjectError
    // (notEncodable) for a record with a non-finite number. Nothing is overwritten when it throws.
    ClipProject upsert(const ClipProject& project) const;
    // Moves a project here from another home: the version in `from` is merged in, the result upserted
    // here, then the file in `from` is deleted, but only when it still holds what was merged (a file
    // changed meanwhile, or holding another project, stays). Nothing when the upsert fails; the old file
    // then stays.
    std::optional<ClipProject> relocate(const ClipProject& project, const ProjectHome& from) const;

private:
    ProjectHome home_;
};

} // namespace quillon::core
