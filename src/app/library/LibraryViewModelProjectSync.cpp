#include "app/library/LibraryViewModelProjectSync.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelVaultManifest.h"
#include "core/common/Log.h"
#include "core/concurrency/Deadline.h"
#include "core/projects/ProjectStore.h"
#include "core/projects/SmartBinMigration.h"
#include "index/routing/IndexLocator.h"

#include <algorithm>
#include <utility>

namespace quillon::app {

void LibraryViewModelProjectSync::startProjectSyncOnOpen(std::int64_t generation) {
    model_.tasks().start("projects " + std::to_string(generation), [this, generation](std::stop_token) {
        model_.vaultManifest().syncVaultManifestOnOpen(generation);
        syncProjectsOnOpen(generation);
        migrateSmartCollectionsIntoBins(generation);
    });
}

std::vector<core::ProjectHome> LibraryViewModelProjectSync::rootHomes() const {
    std::vector<core::ProjectHome> homes;
    for (const auto& root : model_.state().roots) {
        auto home = core::ProjectHome::volume(index::IndexLocator::key(root, model_.services().volumes));
        if (std::find(homes.begin(), homes.end(), home) == homes.end()) homes.push_back(std::move(home));
    }
    return homes;
}

void LibraryViewModelProjectSync::absorb(const std::vector<core::ClipProject>& projects,
                                         const core::ProjectHome& home) {
    auto& stored = model_.mutableState().projects;
    bool changed = false;
    for (const auto& project : projects) {
        const auto existing = stored.find(project.id);
        auto merged = existing == stored.end() ? project : core::ClipProject::merged(existing->second, project);
        if (existing == stored.end() || !(existing->second == merged)) {
            stored.insert_or_assign(project.id, std::move(merged));
            changed = true;
        }
        model_.routing().adoptHome(home, project.id);
    }
    if (changed) model_.bump(&LibraryState::projectsRevision, LibraryViewModel::Property::projectsRevision);
}

void LibraryViewModelProjectSync::syncProjectsOnOpen(std::int64_t generation) {
    auto& tasks = model_.tasks();
    const auto homes = tasks.onMain([&] {
        return model_.isLoadCurrent(generation) ? rootHomes() : std::vector<core::ProjectHome>{};
    });
    for (const auto& home : homes) {
        const auto listed = core::ProjectStore(home).list();
        if (listed.empty()) continue;
        const bool current = tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            absorb(listed, home);
            return true;
        });
        if (!current) return;
    }
}

void LibraryViewModelProjectSync::migrateSmartCollectionsIntoBins(std::int64_t generation) {
    struct Input {
        core::ProjectHome home;
        std::vector<core::SmartCollection> collections;
        std::vector<core::ClipProject> existing;
        std::string author;
    };
    auto& tasks = model_.tasks();
    const auto input = tasks.onMain([&]() -> std::optional<Input> {
        const auto& state = model_.state();
        if (!model_.isLoadCurrent(generation) || state.smartCollections.empty()) return std::nullopt;
        const auto homes = rootHomes();
        if (homes.empty()) return std::nullopt;
        Input in{homes.front(), state.smartCollections, {}, state.markerAuthor};
        for (const auto& [id, project] : state.projects) in.existing.push_back(project);
        return in;
    });
    if (!input) return;
    const auto result = core::SmartBinMigration::run(input->collections, input->existing,
                                                     core::ProjectStore(input->home), input->author,
                                                     core::unixTime(core::unixSeconds()));
    if (result.created.empty()) return;
    core::log::info("Smart bins: absorbed {} legacy Smart Collection(s) into .quillon/projects", result.created.size());
    tasks.onMain([&] {
        if (model_.isLoadCurrent(generation)) absorb(result.created, input->home);
    });
}

void LibraryViewModelProjectSync::scheduleProjectWrite(const std::string& id) {
    auto& timer = projectWriteTasks_[id];
    timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { writeProjectNow(id); });
    timer->start(500);
}

void LibraryViewModelProjectSync::writeProjectNow(const std::string& id) {
    // The firing timer goes once its signal returns; a later edit schedules a new write.
    if (const auto pending = projectWriteTasks_.find(id); pending != projectWriteTasks_.end()) {
        pending->second.release()->deleteLater();
        projectWriteTasks_.erase(pending);
    }
    const auto& state = model_.state();
    const auto project = state.projects.find(id);
    const auto home = state.projectHomeByID.find(id);
    if (project == state.projects.end() || home == state.projectHomeByID.end()) return;
    model_.tasks().start("project write", [this, held = project->second, home = home->second](std::stop_token) {
        const auto stored = writeBounded(held, home);
        if (stored && !(*stored == held)) model_.tasks().onMain([&] { absorb({*stored}, home); });
    });
}

LibraryTasks::Handle LibraryViewModelProjectSync::flushPendingProjectWrites() {
    if (projectWriteTasks_.empty()) return {};
    std::vector<std::pair<core::ClipProject, core::ProjectHome>> writes;
    const auto& state = model_.state();
    for (const auto& [id, project] : state.projects) {
        if (!projectWriteTasks_.contains(id)) continue;
        if (const auto home = state.projectHomeByID.find(id); home != state.projectHomeByID.end())
            writes.emplace_back(project, home->second);
    }
    projectWriteTasks_.clear();
    return model_.tasks().start("project flush", [writes = std::move(writes)](std::stop_token) {
        for (const auto& [project, home] : writes) writeBounded(project, home);
    });
}

std::optional<core::ClipProject> LibraryViewModelProjectSync::writeBounded(const core::ClipProject& project,
                                                                           const core::ProjectHome& home) {
    try {
        return core::Deadline::bounded(3.0, [project, home] { return core::ProjectStore(home).upsert(project); });
    } catch (const std::exception& error) {
        core::log::info("Project {} not written: {}", project.id, error.what());
        return std::nullopt;
    }
}

} // namespace quillon::app
