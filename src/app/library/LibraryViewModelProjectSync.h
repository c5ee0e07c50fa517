#pragma once

#include "app/library/LibraryTasks.h"
#include "core/projects/ClipProject.h"
#include "core/projects/ProjectHome.h"

#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Brings the project files stored with the opened roots into the library's projects, turns the saved
// smart collections into smart bins stored beside them, and writes edited projects to their homes.
class LibraryViewModelProjectSync {
public:
    explicit LibraryViewModelProjectSync(LibraryViewModel& model) : model_(model) {}

    // Main thread: one task running the vault manifest sync, syncProjectsOnOpen, then
    // migrateSmartCollectionsIntoBins.
    void startProjectSyncOnOpen(std::int64_t generation);
    // Task side: lists the projects of the roots' volumes and merges them into `projects`, recording
    // each one's home. Nothing changes once `generation` is stale.
    void syncProjectsOnOpen(std::int64_t generation);
    // Task side: writes a smart bin, in the first root's volume, for each saved collection that no live
    // project already stands for, and adds it to `projects`. Does nothing once `generation` is stale.
    void migrateSmartCollectionsIntoBins(std::int64_t generation);

    // Main thread: the project homes of the open roots' volumes, first root first, each once.
    std::vector<core::ProjectHome> rootHomes() const;

    // Main thread: (re)starts the project's debounced write; edits within 0.5 s make one write, of the
    // project as it is when the write starts.
    void scheduleProjectWrite(const std::string& id);
    // Main thread: cancels every pending debounced write and writes those projects to their homes now,
    // one after another in a task of their own; returns at once (the handle finishes after the writes).
    // A project without a recorded home is not written.
    LibraryTasks::Handle flushPendingProjectWrites();
    bool hasPendingProjectWrites() const { return !projectWriteTasks_.empty(); }

private:
    // Main thread: the debounced write of one project; a stored result that differs comes back in.
    void writeProjectNow(const std::string& id);
    // Blocks: the project stored in its home, within 3 s; nothing when it failed or was late.
    static std::optional<core::ClipProject> writeBounded(const core::ClipProject& project, const core::ProjectHome& home);

    // Main thread: stores the projects and their home; views are told once when any changed.
    void absorb(const std::vector<core::ClipProject>& projects, const core::ProjectHome& home);

    LibraryViewModel& model_;
    std::map<std::string, std::unique_ptr<QTimer>> projectWriteTasks_; // pending debounced writes by id
};

} // namespace quillon::app
