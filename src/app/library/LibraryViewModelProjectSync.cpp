#include "app/library/LibraryViewModelProjectSync.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/common/Log.h"
#include "core/projects/ProjectStore.h"
#include "core/projects/SmartBinMigration.h"
#include "index/routing/IndexLocator.h"

#include <algorithm>
#include <utility>

namespace quillon::app {

void LibraryViewModelProjectSync::startProjectSyncOnOpen(std::int64_t generation) {
    model_.tasks().start("projects " + std::to_string(generation), [this, generation](std::stop_token) {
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

} // namespace quillon::app
