#include "app/library/LibraryViewModelLocations.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "core/platform/AccessStore.h"
#include "core/platform/PathKeySet.h"
#include "index/db/StandardizedPath.h"

#include <algorithm>

namespace quillon::app {

using Property = LibraryViewModel::Property;

LibraryViewModelLocations::LibraryViewModelLocations(LibraryViewModel& model)
    : model_(model), accessStore_(std::make_unique<core::AccessStore>(
                         model.services().defaults, std::string(core::AccessStore::kGrantedBookmarksKey))) {}

LibraryViewModelLocations::~LibraryViewModelLocations() = default;

LibraryTasks::Handle LibraryViewModelLocations::addLocation(const std::filesystem::path& url) {
    return model_.tasks().start("add location", [this, url](std::stop_token) {
        // The grant checks the folder under a time limit: off the main thread.
        const auto granted = accessStore_->add(url);
        const auto target = granted.empty() ? std::filesystem::path(index::standardizedPath(url)) : granted;
        const auto load = model_.tasks().onMain([&] {
            auto folders = model_.state().pinnedFolders;
            const auto key = index::standardizedPath(target);
            if (std::none_of(folders.begin(), folders.end(),
                             [&](const auto& folder) { return index::standardizedPath(folder) == key; })) {
                folders.push_back(target);
                setPinnedFolders(std::move(folders));
            }
            return model_.opening().loadRoots({target});
        });
        load.wait();
    });
}

LibraryTasks::Handle LibraryViewModelLocations::resolvePinnedFoldersAtLaunch() {
    return model_.tasks().start("pinned folders", [this](std::stop_token) {
        accessStore_->migrateLegacyPinsFromDefaults();
        auto folders = accessStore_->resolveGrantedBounded(core::AccessStore::kGrantCheckSeconds, false);
        const auto generation = model_.tasks().onMain([&] {
            setPinnedFolders(std::move(folders));
            return model_.state().loadGeneration;
        });
        model_.projectSync().syncProjectsOnOpen(generation);
    });
}

void LibraryViewModelLocations::setPinnedFolders(std::vector<std::filesystem::path> folders) {
    core::PathKeySet keys(folders);
    model_.assign(&LibraryState::pinnedFolders, std::move(folders), Property::pinnedFolders);
    model_.assign(&LibraryState::pinnedPathKeys, std::move(keys), Property::pinnedPathKeys);
}

bool LibraryViewModelLocations::requireActiveProject(const std::string& reason) {
    if (model_.state().activeProjectID) return true;
    model_.assign(&LibraryState::projectGatePrompt, std::optional<ProjectGatePrompt>(ProjectGatePrompt{core::Uuid::random(), reason}),
                  Property::projectGatePrompt);
    return false;
}

} // namespace quillon::app
