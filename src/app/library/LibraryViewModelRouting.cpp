#include "app/library/LibraryViewModelRouting.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelIndexOpen.h"
#include "app/library/LibraryViewModelSessionCaches.h"
#include "app/shell/Diagnostics.h"
#include "core/common/Log.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/library/BucketReadPolicy.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/MemberIndexHandles.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <chrono>

namespace quillon::app {

// What routing one clip needs of the model's state, read on the main thread in one go.
struct LibraryViewModelRouting::Snapshot {
    core::BucketReadPolicy::Target target;
    std::shared_ptr<index::Database> primary;
    bool offline = false;
};

LibraryViewModelRouting::LibraryViewModelRouting(LibraryViewModel& model) : model_(model) {
    index::MemberIndexHandles::Options options;
    options.openIndexDatabase = [this](const std::filesystem::path& volumeRoot) {
        return model_.indexOpen().openIndexDatabase(volumeRoot);
    };
    options.breadcrumb = [this](const std::string& line, std::chrono::system_clock::time_point at) {
        model_.diagnostics().breadcrumbPump().push(core::BreadcrumbLine::format(line, at));
    };
    options.defaults = &model_.services().defaults;
    options.locator = model_.services().volumes;
    members_ = std::make_unique<index::MemberIndexHandles>(std::move(options));
}

LibraryViewModelRouting::~LibraryViewModelRouting() = default;

LibraryViewModelRouting::Snapshot LibraryViewModelRouting::snapshot(const core::AssetID& id) {
    return model_.tasks().onMain([&] {
        const auto& state = model_.state();
        return Snapshot{core::BucketReadPolicy::target(id, state.materializedMemberVolume), state.database,
                        state.offlineAssetIDs.contains(id)};
    });
}

std::optional<RoutedDatabase> LibraryViewModelRouting::resolveReadDatabase(const core::AssetID& id) {
    const auto route = snapshot(id);
    if (route.target.kind == core::BucketReadPolicy::Target::Kind::bucket) {
        if (auto lookup = members_->openMemberLookupIndex(route.target.volume, route.primary); lookup && lookup->db)
            return RoutedDatabase{lookup->db, lookup->side};
    }
    if (!route.primary) return std::nullopt;
    return RoutedDatabase{route.primary, false};
}

std::optional<RoutedDatabase> LibraryViewModelRouting::resolveWriteDatabase(const core::AssetID& id) {
    const auto route = snapshot(id);
    if (route.target.kind == core::BucketReadPolicy::Target::Kind::primary) {
        if (!route.primary || route.primary->isReadOnly()) return std::nullopt;
        return RoutedDatabase{route.primary, false};
    }
    if (route.offline) return std::nullopt;
    if (route.primary && !route.primary->isReadOnly() && members_->primaryIsIndex(route.target.volume, route.primary)) {
        ensureAssetRow(id, route.primary);
        return RoutedDatabase{route.primary, false};
    }
    auto handle = members_->openMemberWriteIndex(route.target.volume);
    if (!handle) return std::nullopt;
    ensureAssetRow(id, handle);
    return RoutedDatabase{handle, false};
}

void LibraryViewModelRouting::ensureAssetRow(const core::AssetID& id, const std::shared_ptr<index::Database>& db) {
    const auto record = model_.tasks().onMain([&]() -> std::optional<core::MediaAsset> {
        auto& state = model_.mutableState();
        if (state.writeTargetSeededIDs.contains(id) || state.offlineAssetIDs.contains(id)) return std::nullopt;
        const auto it = state.assetByID.find(id);
        if (it == state.assetByID.end()) return std::nullopt;
        state.writeTargetSeededIDs.insert(id); // attempted once per load, whatever the outcome
        return it->second;
    });
    if (!record || !db) return;
    index::DatabaseAssets assets(*db);
    try {
        if (!assets.fetchAssets(std::vector<core::AssetID>{id}).empty()) return;
    } catch (const std::exception&) {
        // A failed read counts as no row.
    }
    try {
        assets.upsert(*record, std::chrono::system_clock::now());
    } catch (const std::exception& error) {
        core::log::debug("row seeding skipped for {}: {}", id.rawValue(), error.what());
    }
}

std::shared_ptr<index::Database> LibraryViewModelRouting::evidenceWriteHandle(const core::AssetID& id,
                                                                               const std::shared_ptr<index::Database>& captured) {
    const auto route = snapshot(id);
    if (route.target.kind == core::BucketReadPolicy::Target::Kind::primary) return captured;
    const auto routed = resolveWriteDatabase(id);
    return routed ? routed->db : captured;
}

std::unordered_map<core::AssetID, std::shared_ptr<index::Database>>
LibraryViewModelRouting::resolveReadBucketsForBatch(const std::vector<core::AssetID>& ids) {
    // The routes of the whole batch in one trip to the main thread; the handles open off it, in order.
    std::vector<core::BucketReadPolicy::Target> targets;
    std::shared_ptr<index::Database> primary;
    model_.tasks().onMain([&] {
        const auto& state = model_.state();
        primary = state.database;
        targets.reserve(ids.size());
        for (const auto& id : ids) targets.push_back(core::BucketReadPolicy::target(id, state.materializedMemberVolume));
    });
    std::unordered_map<core::AssetID, std::shared_ptr<index::Database>> buckets;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (targets[i].kind == core::BucketReadPolicy::Target::Kind::primary) continue;
        const auto lookup = members_->openMemberLookupIndex(targets[i].volume, primary);
        if (!lookup || !lookup->db || lookup->side || lookup->db == primary) continue;
        buckets[ids[i]] = lookup->db;
    }
    return buckets;
}

std::unordered_map<core::AssetID, std::shared_ptr<index::Database>>
LibraryViewModelRouting::resolveWriteBucketsForBatch(const std::vector<core::AssetID>& ids) {
    std::unordered_map<core::AssetID, std::shared_ptr<index::Database>> buckets;
    for (const auto& id : ids) {
        const auto routed = resolveWriteDatabase(id);
        if (!routed || !routed->db) continue;
        if (routed->shouldClose) {
            routed->db->close();
            model_.diagnostics().breadcrumb("batch confirm SKIPPED a closeable write handle for " +
                                            std::filesystem::path(id.mediaPath()).filename().string() +
                                            " \u2014 plumb ownership before using these here");
            continue;
        }
        buckets[id] = routed->db;
    }
    return buckets;
}

void LibraryViewModelRouting::adoptAsPrimaryDatabaseIfNeeded(const std::optional<std::filesystem::path>& volume,
                                                              std::int64_t generation, std::stop_token stop) {
    auto& tasks = model_.tasks();
    if (tasks.onMain([&] { return model_.state().database != nullptr; })) return;
    auto db = model_.indexOpen().openIndexDatabase(volume.value_or("/"));
    if (!db) return;
    try {
        db->runMigrations();
    } catch (const std::exception&) {
        db->close();
        return;
    }
    const bool adopted = tasks.onMain([&] {
        if (stop.stop_requested() || !model_.isLoadCurrent(generation) || model_.state().database) return false;
        model_.assign(&LibraryState::database, db, LibraryViewModel::Property::database);
        model_.sessionCaches().adoptSearchEngine(db);
        return true;
    });
    if (!adopted) {
        db->close();
        return;
    }
    // The session caches follow off the critical path, while this handle is still the primary.
    tasks.start("adopted index caches", [this, db, generation](std::stop_token) {
        const bool stillPrimary = model_.tasks().onMain(
            [&] { return model_.isLoadCurrent(generation) && model_.state().database == db; });
        if (stillPrimary) model_.sessionCaches().hydrateSessionCaches(db, false, generation);
    });
}

void LibraryViewModelRouting::adoptHome(const core::ProjectHome& home, const std::string& projectID) {
    auto& state = model_.mutableState();
    state.projectHomeByID.insert_or_assign(projectID, home);
    if (home.root) state.knownProjectRoots.insert_or_assign(index::standardizedPath(*home.root), *home.root);
}

void LibraryViewModelRouting::releaseMemberWriteIndexes() {
    members_->releaseMemberWriteIndexes();
    model_.mutableState().writeTargetSeededIDs.clear();
}

} // namespace quillon::app
