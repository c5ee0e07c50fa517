#include "app/library/LibraryViewModelVaultManifest.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Log.h"
#include "core/concurrency/Deadline.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/projects/VaultManifest.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseRosters.h"
#include "sidecar/format/QuillJSON.h"

#include <QTimer>
#include <fmt/format.h>

#include <set>

namespace quillon::app {

using Property = LibraryViewModel::Property;
using core::VaultManifest;

namespace {

template <class T, class Merge>
std::vector<T> folded(const std::vector<VaultManifest>& manifests, std::vector<T> VaultManifest::*member, Merge merge) {
    std::vector<T> out = manifests.front().*member;
    for (std::size_t i = 1; i < manifests.size(); ++i) out = merge(out, manifests[i].*member);
    return out;
}

} // namespace

void LibraryViewModelVaultManifest::loadLogProfiles() {
    try {
        model_.mutableState().logProfiles = logProfileStore_.loadAll();
    } catch (const std::exception& error) {
        core::log::warning("Logging profiles unreadable, using the built-in ones: {}", error.what());
        model_.mutableState().logProfiles = core::DefaultLogSelectorProfiles::all();
    }
    model_.bump(&LibraryState::profilesRevision, Property::profilesRevision);
}

std::optional<std::filesystem::path> LibraryViewModelVaultManifest::vaultManifestWriteRoot() const {
    const auto& roots = model_.state().roots;
    if (roots.empty()) return std::nullopt;
    std::set<std::optional<std::string>> volumes;
    for (const auto& root : roots) {
        const auto volume = index::IndexLocator::volumeRoot(root, model_.services().volumes);
        volumes.insert(volume ? std::optional(index::standardizedPath(*volume)) : std::nullopt);
    }
    if (volumes.size() != 1 || !*volumes.begin() || **volumes.begin() == "/") return std::nullopt;
    return std::filesystem::path(**volumes.begin());
}

std::vector<std::filesystem::path>
LibraryViewModelVaultManifest::vaultManifestReadURLs(const std::optional<std::filesystem::path>& writeRoot,
                                                     const std::vector<std::filesystem::path>& roots,
                                                     bool overriddenToShare, core::VolumeLocator* volumes) {
    std::vector<std::filesystem::path> candidates;
    if (writeRoot)
        candidates = index::IndexLocator::manifestReadURLs(
            *writeRoot, index::IndexPlacementPolicy::fsTypeName(*writeRoot, volumes), overriddenToShare, volumes);
    for (const auto& root : roots) candidates.push_back(VaultManifest::url(root));
    std::set<std::string> seen;
    std::vector<std::filesystem::path> urls;
    for (auto& url : candidates)
        if (seen.insert(index::standardizedPath(url)).second) urls.push_back(std::move(url));
    return urls;
}

void LibraryViewModelVaultManifest::syncVaultManifestOnOpen(std::int64_t generation) {
    struct Input {
        std::optional<std::filesystem::path> writeRoot;
        std::vector<std::filesystem::path> roots;
        bool overriddenToShare = false;
    };
    auto& tasks = model_.tasks();
    const auto current = [&] { return tasks.onMain([&] { return model_.isLoadCurrent(generation); }); };
    const auto database = [&] { return tasks.onMain([&] { return model_.state().database; }); };
    const auto input = tasks.onMain([&]() -> std::optional<Input> {
        if (!model_.isLoadCurrent(generation) || !model_.state().database) return std::nullopt;
        return Input{vaultManifestWriteRoot(), model_.state().roots,
                     index::IndexPlacementPolicy::overriddenToShare(model_.services().defaults)};
    });
    if (!input) return;

    std::vector<VaultManifest> manifests;
    for (const auto& url : vaultManifestReadURLs(input->writeRoot, input->roots, input->overriddenToShare,
                                                     model_.services().volumes)) {
        const auto read = core::Deadline::bounded(3.0, [url] { return VaultManifest::read(url); });
        if (read && *read) manifests.push_back(std::move(**read));
        if (!current()) return;
    }

    if (!manifests.empty()) {
        const auto local = tasks.onMain([&] { return model_.state().logProfiles; });
        const auto toImport = VaultManifest::profilesToImport(
            local, folded(manifests, &VaultManifest::profiles, &VaultManifest::mergedProfiles));
        for (const auto& profile : toImport) {
            try {
                logProfileStore_.save(profile, false);
            } catch (const std::exception& error) {
                core::log::info("Manifest profile {} not imported: {}", profile.id, error.what());
            }
        }
        if (!toImport.empty()) tasks.onMain([&] { loadLogProfiles(); });

        const auto rosters = folded(manifests, &VaultManifest::rosters, &VaultManifest::mergedRosters);
        if (const auto db = database()) {
            try {
                if (index::DatabaseRosters(*db).mergeVaultManifestRosters(rosters) >= 1 && database()) {
                    std::vector<VaultManifest::Roster> listed;
                    try {
                        listed = index::DatabaseRosters(*db).listRosters();
                    } catch (const std::exception&) {
                    }
                    tasks.onMain([&] { model_.assign(&LibraryState::rosters, std::move(listed), Property::rosters); });
                }
            } catch (const std::exception&) {
                // An index merge that fails counts as no change.
            }
        }
        const auto entities = folded(manifests, &VaultManifest::entities, &VaultManifest::mergedEntities);
        if (const auto db = database()) {
            try {
                index::DatabaseRosters(*db).mergeVaultManifestEntities(entities);
            } catch (const std::exception&) {
            }
        }

        const bool shown = tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            if (toImport.empty()) return true;
            const auto n = toImport.size();
            const auto id = core::Uuid::random();
            model_.activity().start({id,
                                     fmt::format("Imported {} logging profile{} from this library", n, n == 1 ? "" : "s"),
                                     core::ActivityCenter::Activity::Kind::sidecar, std::chrono::system_clock::now(),
                                     0, 0, 0});
            QTimer::singleShot(5000, &model_, [this, id] { model_.activity().finish(id); });
            return true;
        });
        if (!shown) return;
    }
    writeVaultManifestMerged();
}

void LibraryViewModelVaultManifest::writeVaultManifestMerged() {
    struct Input {
        std::filesystem::path writeRoot;
        std::shared_ptr<index::Database> database;
        std::vector<core::LogSelectorProfile> profiles;
        bool overriddenToShare = false;
    };
    const auto input = model_.tasks().onMain([&]() -> std::optional<Input> {
        const auto root = vaultManifestWriteRoot();
        if (!root || !model_.state().database) return std::nullopt;
        return Input{*root, model_.state().database, model_.state().logProfiles,
                     index::IndexPlacementPolicy::overriddenToShare(model_.services().defaults)};
    });
    if (!input) return;
    std::vector<VaultManifest::Roster> rosters;
    std::vector<core::Entity> entities;
    try {
        rosters = index::DatabaseRosters(*input->database).vaultManifestRosters();
    } catch (const std::exception&) {
    }
    try {
        entities = index::DatabaseEntities(*input->database).entities(true);
    } catch (const std::exception&) {
    }
    auto* volumes = model_.services().volumes;
    // Late or failed writes are dropped; the next write-back merges again.
    (void)core::Deadline::bounded(3.0, [input = *input, rosters, entities, volumes] {
        const auto url = index::IndexLocator::manifestWriteURL(
            input.writeRoot, index::IndexPlacementPolicy::fsTypeName(input.writeRoot, volumes), input.overriddenToShare,
            volumes);
        const auto disk = VaultManifest::read(url);
        const auto merged = VaultManifest::merged(input.profiles, rosters, entities, {}, {}, {}, disk,
                                                  sidecar::QuillJSON::currentGenerator());
        const bool empty = merged.profiles.empty() && merged.rosters.empty() && merged.entities.empty() &&
                           merged.subjectAnchors.empty() && merged.modelRegistry.empty();
        if (empty && !disk) return false;
        if (disk && disk->profiles == merged.profiles && disk->rosters == merged.rosters &&
            disk->entities == merged.entities && disk->subjectAnchors == merged.subjectAnchors &&
            disk->modelRegistry == merged.modelRegistry)
            return false;
        try {
            merged.write(url);
            return true;
        } catch (const std::exception& error) {
            core::log::info("Vault manifest not written: {}", error.what());
            return false;
        }
    });
}

} // namespace quillon::app
