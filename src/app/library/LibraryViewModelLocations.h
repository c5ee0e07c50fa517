#pragma once

#include "app/library/LibraryTasks.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon::core {
class AccessStore;
}

namespace quillon::app {

class LibraryViewModel;

// Locations the user adds, the pinned sidebar folders, and the gate that refuses project-bound work while
// no project is open.
class LibraryViewModelLocations {
public:
    explicit LibraryViewModelLocations(LibraryViewModel& model);
    ~LibraryViewModelLocations();

    // Main thread. Grants the folder, pins it unless an equal folder is pinned, and opens it as the only
    // root; the handle finishes when that load has.
    LibraryTasks::Handle addLocation(const std::filesystem::path& url);
    // Main thread, once when the main view comes up. In a task: takes the older list of pinned paths
    // over as grants (removing its key), checks every grant within 3.0 s each, shows those whose folder
    // exists as the pinned folders (the others stay granted), then syncs the roots' projects.
    LibraryTasks::Handle resolvePinnedFoldersAtLaunch();
    // Main thread. Replaces the pinned folders; pinnedPathKeys follows.
    void setPinnedFolders(std::vector<std::filesystem::path> folders);
    // Main thread. True while a project is open; otherwise leaves a prompt carrying `reason` (one sentence
    // saying why a project is needed) and answers false.
    bool requireActiveProject(const std::string& reason);

    core::AccessStore& accessStore() { return *accessStore_; }

private:
    LibraryViewModel& model_;
    std::unique_ptr<core::AccessStore> accessStore_;
};

} // namespace quillon::app
