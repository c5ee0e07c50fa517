#include "app/library/LibraryViewModelOpening.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAIJournal.h"
#include "app/library/LibraryViewModelConsolidation.h"
#include "app/library/LibraryViewModelContentKeys.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelFirstPaint.h"
#include "app/library/LibraryViewModelIndexOpen.h"
#include "app/library/LibraryViewModelMetadata.h"
#include "app/library/LibraryViewModelPrecacheDemand.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelScan.h"
#include "app/library/LibraryViewModelSessionCaches.h"
#include "app/library/LibraryViewModelSidecarIngest.h"
#include "app/shell/DirectoryOpenPerf.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/scan/ScanReconciler.h"
#include "core/concurrency/Deadline.h"
#include "core/jobs/ActivityCenter.h"
#include "core/scan/RootReachability.h"
#include "core/scan/SidecarPresenceBox.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexOpenFailure.h"
#include "index/tables/media/DatabaseFrameAnalysis.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;


// Runs `fn` on the main thread when the object goes, whatever way the load ends.
class OnExit {
public:
    OnExit(LibraryTasks& tasks, std::function<void()> fn) : tasks_(tasks), fn_(std::move(fn)) {}
    ~OnExit() {
        if (!fn_) return;
        try {
            tasks_.onMain(fn_);
        } catch (const LibraryShutdown&) {
        }
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    LibraryTasks& tasks_;
    std::function<void()> fn_;
};

} // namespace

std::vector<std::filesystem::path> LibraryViewModelOpening::uniqueRoots(const std::vector<std::filesystem::path>& roots) {
    std::unordered_set<std::string> seen;
    std::vector<std::filesystem::path> unique;
    for (const auto& root : roots)
        if (seen.insert(index::standardizedPath(root)).second) unique.push_back(root);
    return unique;
}

std::string LibraryViewModelOpening::loadLabel(const std::vector<std::filesystem::path>& uniqueRoots) {
    if (uniqueRoots.size() == 1) {
        const auto standardized = std::filesystem::path(index::standardizedPath(uniqueRoots.front()));
        const auto name = standardized.filename().string();
        return name.empty() ? standardized.string() : name;
    }
    return fmt::format("{} folders", uniqueRoots.size());
}

LibraryTasks::Handle LibraryViewModelOpening::loadRoots(const std::vector<std::filesystem::path>& roots,
                                                        const std::optional<std::string>& keepProjectActive) {
    auto load = std::make_shared<LibraryLoad>();
    load->uniqueRoots = uniqueRoots(roots);
    load->generation = model_.advanceLoadGeneration();
    model_.precacheDemand().startDemoteStale();
    resetForLoad(load->uniqueRoots, keepProjectActive);
    if (load->uniqueRoots.empty()) {
        model_.assign(&LibraryState::loadState, LoadState::empty(), Property::loadState);
        return {};
    }
    model_.assign(&LibraryState::loadState, LoadState::loading(), Property::loadState);
    load->label = loadLabel(load->uniqueRoots);
    DirectoryOpenPerf::noteOpen(load->label, load->generation);
    load->activity = core::Uuid::random();
    model_.activity().start({load->activity, fmt::format("Scanning {}\u2026", load->label),
                             core::ActivityCenter::Activity::Kind::scan, std::chrono::system_clock::now(), 0, 0, 0});
    return model_.tasks().start("load " + load->label, [this, load](std::stop_token stop) { runLoad(*load, stop); });
}

void LibraryViewModelOpening::resetForLoad(const std::vector<std::filesystem::path>& roots,
                                           const std::optional<std::string>& keepProjectActive) {
    auto& state = model_.mutableState();
    model_.assign(&LibraryState::visibleAssetIDs, AssetIDSet(), Property::visibleAssetIDs);
    model_.precacheDemand().resetVisibleSetState();
    model_.assign(&LibraryState::showRecoveryBanner, false, Property::showRecoveryBanner);
    model_.projectSync().flushPendingProjectWrites();

    std::set<std::string> next, current;
    for (const auto& root : roots) next.insert(index::standardizedPath(root));
    for (const auto& root : state.roots) current.insert(index::standardizedPath(root));
    if (next != current) {
        model_.assign(&LibraryState::showingRecycleBin, false, Property::showingRecycleBin);
        model_.assign(&LibraryState::showingRejectedClips, false, Property::showingRejectedClips);
        model_.filter().invalidateFilter("_showingRecycleBin");
    }

    model_.assign(&LibraryState::roots, roots, Property::roots);
    model_.filter().invalidateFilter("_roots");
    model_.setAssets({});
    state.selectionWriteReason = SelectionWriteReason::clearedByNavigation;
    model_.assign(&LibraryState::selection, std::nullopt, Property::selection);
    model_.assign(&LibraryState::selectedAssets, AssetIDSet(), Property::selectedAssets);
    model_.assign(&LibraryState::selectionAnchor, std::nullopt, Property::selectionAnchor);
    model_.assign(&LibraryState::selectedFolder, std::nullopt, Property::selectedFolder);
    model_.assign(&LibraryState::searchHits, std::nullopt, Property::searchHits);

    model_.assign(&LibraryState::reviewFlagByAsset, decltype(state.reviewFlagByAsset)(), Property::reviewFlagByAsset);
    model_.assign(&LibraryState::reframeByAsset, decltype(state.reframeByAsset)(), Property::reframeByAsset);
    model_.assign(&LibraryState::ratingByAsset, decltype(state.ratingByAsset)(), Property::ratingByAsset);
    model_.assign(&LibraryState::logOverrideByAsset, decltype(state.logOverrideByAsset)(), Property::logOverrideByAsset);
    model_.assign(&LibraryState::logDetectionByAsset, decltype(state.logDetectionByAsset)(), Property::logDetectionByAsset);
    model_.assign(&LibraryState::userAnnotatedAssetIDs, decltype(state.userAnnotatedAssetIDs)(),
                  Property::userAnnotatedAssetIDs);
    model_.assign(&LibraryState::videoMetadataByAsset, decltype(state.videoMetadataByAsset)(),
                  Property::videoMetadataByAsset);
    model_.assign(&LibraryState::imageMetadataByAsset, decltype(state.imageMetadataByAsset)(),
                  Property::imageMetadataByAsset);
    model_.assign(&LibraryState::topJerseyByAsset, decltype(state.topJerseyByAsset)(),
                  Property::topJerseyByAsset);
    model_.assign(&LibraryState::frameAnalysisByAsset, decltype(state.frameAnalysisByAsset)(),
                  Property::frameAnalysisByAsset);
    model_.assign(&LibraryState::aestheticsByAsset, decltype(state.aestheticsByAsset)(),
                  Property::aestheticsByAsset);
    model_.assign(&LibraryState::timecodeMsByAsset, decltype(state.timecodeMsByAsset)(),
                  Property::timecodeMsByAsset);
    model_.assign(&LibraryState::kindCounts, decltype(state.kindCounts)(), Property::kindCounts);
    model_.assign(&LibraryState::availableKinds, decltype(state.availableKinds)(), Property::availableKinds);
    state.assetIDByContentKey.clear();
    state.contentKeyByAssetID.clear();
    state.assetIDByPath.clear();
    state.derivativeProvenance.clear();

    model_.assign(&LibraryState::activeProjectID, keepProjectActive, Property::activeProjectID);
    model_.filter().invalidateFilter("_activeProjectID");
    ++state.projectRecallToken;
    state.projectMaterializedAssetIDs.clear();
    state.rejectMaterializedAssetIDs.clear();
    state.smartBinMaterializedAssetIDs.clear();
    model_.assign(&LibraryState::offlineAssetIDs, AssetIDSet(), Property::offlineAssetIDs);
    model_.bump(&LibraryState::projectsRevision, Property::projectsRevision);

    model_.assign(&LibraryState::database, std::shared_ptr<index::Database>(), Property::database);
    model_.assign(&LibraryState::searchEngine, std::shared_ptr<index::Database>(), Property::searchEngine);
    model_.routing().releaseMemberWriteIndexes();
    model_.sessionCaches().releaseSearchEngineCache();
}

void LibraryViewModelOpening::failLoad(std::int64_t generation, const std::string& message) {
    if (!model_.isLoadCurrent(generation)) return;
    model_.setAssets({});
    model_.assign(&LibraryState::database, std::shared_ptr<index::Database>(), Property::database);
    model_.assign(&LibraryState::searchEngine, std::shared_ptr<index::Database>(), Property::searchEngine);
    model_.assign(&LibraryState::loadState, LoadState::error(message), Property::loadState);
}

void LibraryViewModelOpening::runLoad(LibraryLoad& load, std::stop_token stop) {
    auto& tasks = model_.tasks();
    const auto generation = load.generation;
    OnExit finishActivity(tasks, [this, id = load.activity] { model_.activity().finish(id); });
    const auto current = [&] { return tasks.onMain([&] { return model_.isLoadCurrent(generation); }); };

    // Reachability: every root at once, each answering within 4 s.
    auto since = DirectoryOpenPerf::now();
    load.reachableRoots = core::RootReachability::reachableRootsConcurrently(
        load.uniqueRoots, [](const std::filesystem::path& root) { return core::RootReachability::probe(root); });
    const bool reachable = tasks.onMain([&] {
        if (!model_.isLoadCurrent(generation)) return false;
        if (!load.reachableRoots.empty()) return true;
        model_.assign(&LibraryState::loadState,
                      LoadState::error(fmt::format("Couldn't read {} \u2014 the device may be disconnected or unresponsive.",
                                                   load.label)),
                      Property::loadState);
        return false;
    });
    DirectoryOpenPerf::recordStage("reachability probe", since, generation);
    if (!reachable) return;

    // Warm first paint from whatever index file already holds these roots.
    since = DirectoryOpenPerf::now();
    if (auto snapshot = model_.firstPaint().readOnlyIndexSnapshot(load.reachableRoots)) {
        const bool painted = tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            model_.firstPaint().applyIndexFirstPaint(snapshot->assets, load.paintedIDs, load.rowIndex, load.label,
                                                     load.activity);
            DirectoryOpenPerf::recordStage("read-only snapshot paint", since, generation,
                                           fmt::format("{} rows", load.paintedIDs.size()));
            DirectoryOpenPerf::sinceOpen("FIRST PAINT (warm snapshot)", generation);
            model_.reportIndexFirst(IndexFirstEvent::rowsPainted(static_cast<std::int64_t>(load.paintedIDs.size())));
            return true;
        });
        if (painted) {
            since = DirectoryOpenPerf::now();
            model_.firstPaint().seatIndexDecorations(snapshot->database, generation);
            if (DirectoryOpenPerf::enabled()) {
                const auto detail = tasks.onMain([&] {
                    const auto& state = model_.state();
                    return fmt::format("{} ratings, {} flags, {} logged", state.ratingByAsset.size(),
                                       state.reviewFlagByAsset.size(), state.loggedAssetIDs.size());
                });
                DirectoryOpenPerf::recordStage("read-only snapshot decorations", since, generation, detail);
            }
        }
        snapshot->database->close();
        if (!painted || !current()) return;
    } else {
        DirectoryOpenPerf::recordStage("read-only snapshot (MISSED \u2014 nil)", since, generation);
        if (!current()) return;
    }

    // The index of the roots, under its lease where it lives on the volume.
    since = DirectoryOpenPerf::now();
    load.db = model_.indexOpen().openIndexDatabase(load.uniqueRoots);
    if (!load.db) {
        const auto message = index::IndexOpenFailure::noDatabase(load.label).what();
        tasks.onMain([&] { failLoad(generation, message); });
        return;
    }
    DirectoryOpenPerf::recordStage("openIndexDatabase (lease + open + checkpoint)", since, generation,
                                   load.db->isInMemory() ? ":memory:" : load.db->url().string());
    since = DirectoryOpenPerf::now();
    try {
        load.db->runMigrations();
    } catch (const std::exception& error) {
        const std::string message = error.what();
        tasks.onMain([&] { failLoad(generation, message); });
        return;
    }
    try {
        index::DatabaseFrameAnalysis(*load.db).purgeFramingNoiseTags();
    } catch (const std::exception&) {
    }
    DirectoryOpenPerf::recordStage("migrations + purge", since, generation);
    if (!current()) return;

    // Nothing painted yet: a bounded read of the opened index paints before the walk.
    if (load.paintedIDs.empty() && !load.db->isInMemory()) {
        // Empty when late, failed or empty: the walk then fills the list.
        const auto rows = core::DeadlineRace::run<std::vector<core::MediaAsset>>(
            3.0, {}, [db = load.db, roots = load.reachableRoots](std::stop_token) {
                std::vector<core::MediaAsset> assets;
                try {
                    for (auto& fetched : index::DatabaseAssets(*db).fetchAssets(roots, 50000))
                        assets.push_back(std::move(fetched.asset));
                } catch (const std::exception&) {
                    assets.clear();
                }
                return assets;
            });
        if (!rows.empty()) {
            const bool painted = tasks.onMain([&] {
                if (!model_.isLoadCurrent(generation)) return false;
                model_.firstPaint().applyIndexFirstPaint(rows, load.paintedIDs, load.rowIndex, load.label,
                                                         load.activity);
                DirectoryOpenPerf::sinceOpen(
                    fmt::format("FIRST PAINT (post-open fallback, {} rows)", load.paintedIDs.size()), generation);
                model_.reportIndexFirst(IndexFirstEvent::rowsPainted(static_cast<std::int64_t>(load.paintedIDs.size())));
                return true;
            });
            if (!painted) return;
            model_.firstPaint().seatIndexDecorations(load.db, generation);
        }
        if (!current()) return;
    }

    // The streaming scan; from here every way out releases the scan-order hold.
    OnExit releaseHold(tasks, [this, generation] { model_.scan().releaseScanOrderHold(generation); });
    const auto scanned = model_.scan().runScanPhase(load, stop);
    if (!scanned) return;

    // Metadata that other index files hold for these roots joins the opened index.
    model_.consolidation().consolidateVolumeMetadataIfNeeded(load.db, load.uniqueRoots);
    if (!current()) return;

    // Settle the order when the walk added rows, and publish the index.
    const bool published = tasks.onMain([&] {
        if (!model_.isLoadCurrent(generation)) return false;
        const auto& state = model_.state();
        if (scanned->paintedCount == 0 || scanned->scanAppended) {
            auto sorted = state.assets;
            core::ScanReconciler::sortByFileName(sorted);
            model_.setAssets(std::move(sorted));
        }
        std::map<core::MediaKind, std::int64_t> counts;
        for (const auto& asset : state.assets) ++counts[asset.kind()];
        model_.assignKindCounts(std::move(counts));
        model_.assign(&LibraryState::database, load.db, Property::database);
        model_.sessionCaches().adoptSearchEngine(load.db);
        return true;
    });
    if (!published) return;
    model_.sessionCaches().hydrateSessionCaches(load.db, true, generation);

    const bool loaded = tasks.onMain([&] {
        if (!model_.isLoadCurrent(generation)) return false;
        const auto& state = model_.state();
        model_.assign(&LibraryState::loadState, LoadState::loaded(static_cast<std::int64_t>(state.assets.size())),
                      Property::loadState);
        DirectoryOpenPerf::settle(load.label, generation, static_cast<std::int64_t>(state.assets.size()));
        if (!state.selection && !scanned->selectionCleared) {
            const auto& filtered = model_.filter().filteredAssets();
            if (!filtered.empty()) {
                model_.mutableState().selectionWriteReason = SelectionWriteReason::autoSeedOnLoad;
                const auto first = filtered.front().id();
                model_.assign(&LibraryState::selection, std::optional<core::AssetID>(first), Property::selection);
                model_.assign(&LibraryState::selectedAssets, AssetIDSet{first}, Property::selectedAssets);
            }
        }
        return true;
    });
    if (!loaded) return;
    model_.precacheDemand().hydrateDerivativeCompletions(load.db);
    if (!current()) return;

    // Background passes of the settled load.
    model_.metadata().startHydrateAllMetadata(generation);
    model_.sidecarIngest().startIngestSidecarsOnScan(generation, scanned->sidecarPresence->snapshot());
    model_.aiJournal().startReplayAIJournalOnOpen(generation, load.db);
    model_.projectSync().startProjectSyncOnOpen(generation);
    model_.contentKeys().startComputeContentKeysAndRehome(generation);
}

} // namespace quillon::app
