#pragma once

#include "core/projects/ClipProject.h"
#include "core/projects/ProjectHome.h"

#include <cstdint>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Brings the project files stored with the opened roots into the library's projects, and turns the
// saved smart collections into smart bins stored beside them.
class LibraryViewModelProjectSync {
public:
    explicit LibraryViewModelProjectSync(LibraryViewModel& model) : model_(model) {}

    // Main thread: one task running syncProjectsOnOpen, then migrateSmartCollectionsIntoBins.
    void startProjectSyncOnOpen(std::int64_t generation);
    // Task side: lists the projects of the roots' volumes and merges them into `projects`, recording
    // each one's home. Nothing changes once `generation` is stale.
    void syncProjectsOnOpen(std::int64_t generation);
    // Task side: writes a smart bin, in the first root's volume, for each saved collection that no live
    // project already stands for, and adds it to `projects`. Does nothing once `generation` is stale.
    void migrateSmartCollectionsIntoBins(std::int64_t generation);

    // Main thread: the project homes of the open roots' volumes, first root first, each once.
    std::vector<core::ProjectHome> rootHomes() const;

private:
    // Main thread: stores the projects and their home; views are told once when any changed.
    void absorb(const std::vector<core::ClipProject>& projects, const core::ProjectHome& home);

    LibraryViewModel& model_;
};

} // namespace quillon::app
