#include "app/library/LibraryViewModelScan.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelSessionCaches.h"
#include "app/library/LibraryViewModelVirtualClips.h"
#include "app/shell/DirectoryOpenPerf.h"
#include "core/common/Log.h"
#include "core/concurrency/Channel.h"
#include "core/jobs/ActivityCenter.h"
#include "core/scan/AssetScanner.h"
#include "core/scan/ScanFailureBox.h"
#include "core/scan/ScanFlushPolicy.h"
#include "core/scan/ScanReconciler.h"
#include "core/scan/SidecarPresenceBox.h"
#include "identity/VirtualClipID.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <fmt/format.h>

#include <chrono>
#include <future>

namespace quillon::app {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Property = LibraryViewModel::Property;

std::string plural(std::size_t n, std::string_view word) {
    return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

// Writes the flushed batches in order on its own thread; stops writing at the first failure and
// keeps its text. Batches already handed over are written even after the load went stale.
class IndexWriter {
public:
    IndexWriter(LibraryTasks& tasks, std::shared_ptr<index::Database> db) {
        auto failure = std::make_shared<std::promise<std::optional<std::string>>>();
        result_ = failure->get_future();
        tasks.start("index writer", [channel = channel_, db = std::move(db), failure](std::stop_token) {
            std::optional<std::string> error;
            while (auto batch = channel->pop()) {
                if (error) continue;
                try {
                    index::DatabaseAssets(*db).upsertBatch(*batch, std::chrono::system_clock::now());
                } catch (const std::exception& e) {
                    error = e.what();
                }
            }
            failure->set_value(error);
        });
    }
    ~IndexWriter() { end(); }

    void write(std::vector<core::MediaAsset> batch) { channel_->push(std::move(batch)); }
    void end() { channel_->close(); }
    // Ends the stream and waits for the writer; the first failure's text.
    std::optional<std::string> drain() {
        end();
        return result_.valid() ? result_.get() : std::nullopt;
    }

private:
    std::shared_ptr<core::Channel<std::vector<core::MediaAsset>>> channel_ =
        std::make_shared<core::Channel<std::vector<core::MediaAsset>>>();
    std::future<std::optional<std::string>> result_;
};

} // namespace

std::optional<LibraryViewModelScan::PhaseResult> LibraryViewModelScan::runScanPhase(LibraryLoad& load,
                                                                                  std::stop_token stop) {
    auto& tasks = model_.tasks();
    const auto generation = load.generation;
    PhaseResult result;
    result.sidecarPresence = std::make_shared<core::SidecarPresenceBox>();
    auto failures = std::make_shared<core::ScanFailureBox>();
    std::vector<core::ScanReadFailure> allFailures;
    std::size_t gridCount = 0; // clips in the grid after the latest flush

    const bool started = tasks.onMain([&] {
        if (!model_.isLoadCurrent(generation)) return false;
        model_.sessionCaches().adoptSearchEngine(load.db);
        result.paintedCount = load.paintedIDs.size();
        gridCount = model_.state().assets.size();
        model_.reportIndexFirst(IndexFirstEvent::walkStarted());
        if (!model_.state().scanOrderHold) {
            model_.assign(&LibraryState::scanOrderHold, true, Property::scanOrderHold);
            model_.filter().invalidateFilter("setScanOrderHold(_:)");
        }
        return true;
    });
    if (!started) return std::nullopt;

    IndexWriter writer(tasks, load.db);
    const core::ScanOptions options(false, false, core::ScanOptions::defaultIgnoredDirectoryNames(),
                                    core::ScanOptions::applicationDirectoryReads,
                                    [presence = result.sidecarPresence](const std::string& path) { presence->record(path); },
                                    [failures](const core::ScanReadFailure& failure) { failures->record(failure); });

    AssetIDSet seen;
    std::vector<core::MediaAsset> pending;
    auto lastFlush = SteadyClock::now();
    bool flushedOnce = false;

    // Hands the pending clips to the writer and the grid; false when the load went stale.
    const auto flush = [&](bool relabel) {
        if (pending.empty()) return true;
        writer.write(pending);
        const bool current = tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            mergeScanBatch(pending, load.rowIndex, result.scanAppended);
            revealGridAfterScanFlush();
            if (!flushedOnce) {
                flushedOnce = true;
                DirectoryOpenPerf::sinceOpen(fmt::format("FIRST FLUSH ({} scanned rows revealed)", pending.size()),
                                             generation);
            }
            gridCount = model_.state().assets.size();
            if (relabel) {
                const auto text = result.paintedCount > 0
                                      ? fmt::format("Refreshing {}\u2026 {} verified", load.label, result.scannedCount)
                                      : fmt::format("Scanning {}\u2026 {} found", load.label, result.scannedCount);
                model_.activity().relabel(load.activity, text);
            }
            return true;
        });
        pending.clear();
        return current;
    };

    for (const auto& root : load.reachableRoots) {
        auto stream = core::AssetScanner::scanStreaming(root, options, stop);
        for (auto batch = stream.nextBatch(0, stop); !batch.empty(); batch = stream.nextBatch(0, stop)) {
            for (auto& asset : batch) {
                if (!model_.isLoadCurrentOnAnyThread(generation)) return std::nullopt;
                if (!seen.insert(asset.id()).second) continue;
                pending.push_back(std::move(asset));
                ++result.scannedCount;
                const double since = std::chrono::duration<double>(SteadyClock::now() - lastFlush).count();
                if (core::ScanFlushPolicy::shouldFlush(static_cast<std::int64_t>(pending.size()),
                                                       static_cast<std::int64_t>(gridCount), since)) {
                    if (!flush(true)) return std::nullopt;
                    lastFlush = SteadyClock::now();
                }
            }
        }
        stream.cancel();
        if (stop.stop_requested() || !flush(false)) return std::nullopt;

        auto rootFailures = failures->snapshot();
        failures->removeAll();
        const auto rootPath = index::standardizedPath(root);
        if (!rootFailures.empty()) {
            core::log::warning("[scan] \u00a7106F1 {} unreadable location(s) under {} \u2014 vanish reconcile skipped "
                               "for this root; rows kept",
                               rootFailures.size(), rootPath);
        }
        const bool rootReadCleanly = rootFailures.empty();
        allFailures.insert(allFailures.end(), rootFailures.begin(), rootFailures.end());

        // Sub-clips come from the index this load opened: the primary is not published yet.
        const auto prefixes = core::ScanReconciler::rootPrefixCandidates(root);
        const auto rows = LibraryViewModelVirtualClips::readVirtualClips(*load.db, prefixes);
        const bool current = tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            model_.virtualClips().applyHydratedRows(rows);
            const auto& state = model_.state();
            load.rowIndex = core::ScanReconciler::indexMap(state.assets);
            for (const auto& asset : state.assets)
                if (identity::VirtualClipID::isVirtual(asset.id().rawValue())) load.paintedIDs.insert(asset.id());
            if (load.paintedIDs.empty() || !rootReadCleanly) return true;
            const auto vanished = core::ScanReconciler::vanishedIDs(load.paintedIDs, seen, prefixes);
            if (vanished.empty()) return true;
            std::vector<std::string> vanishedPaths;
            std::vector<core::MediaAsset> kept;
            kept.reserve(state.assets.size());
            for (const auto& asset : state.assets) {
                if (vanished.contains(asset.id())) vanishedPaths.push_back(asset.urlText());
                else kept.push_back(asset);
            }
            model_.setAssets(std::move(kept));
            load.rowIndex = core::ScanReconciler::indexMap(model_.state().assets);
            for (const auto& id : vanished) load.paintedIDs.erase(id);
            const auto outcome =
                core::ScanReconciler::reconcileSelection(state.selection, state.selectedAssets, vanished);
            model_.assign(&LibraryState::selectedAssets, outcome.selectedAssets, Property::selectedAssets);
            if (outcome.clearedActiveSelection) {
                model_.mutableState().selectionWriteReason = SelectionWriteReason::vanishedDuringScan;
                model_.assign(&LibraryState::selection, std::nullopt, Property::selection);
                result.selectionCleared = true;
            }
            return true;
        });
        if (!current) return std::nullopt;
    }

    if (!model_.isLoadCurrentOnAnyThread(generation)) return std::nullopt;
    const auto drainStart = DirectoryOpenPerf::now();
    const auto writeError = writer.drain();
    if (writeError) {
        core::log::warning("[scan] index writes stopped: {} \u2014 grid unaffected; the index catches up next visit",
                           *writeError);
    }
    std::string failureLabel;
    if (!allFailures.empty()) {
        std::size_t folders = 0, files = 0;
        std::string listed;
        for (std::size_t i = 0; i < allFailures.size(); ++i) {
            const auto& failure = allFailures[i];
            (failure.kind == core::ScanReadFailure::Kind::entryStat ? files : folders) += 1;
            if (i < 10) listed += fmt::format("{}{} {}", i == 0 ? "" : "; ", core::toString(failure.kind), failure.path);
        }
        auto summary = plural(folders, "folder");
        if (files > 0) summary += " + " + plural(files, "file");
        core::log::warning("[scan] \u00a7106F1 {} unreadable location(s) in {}: {}", allFailures.size(), load.label, listed);
        failureLabel = fmt::format("{} could not be read in {} \u2014 nothing was removed; rescan when the volume is healthy",
                                   summary, load.label);
    }
    if (writeError || !failureLabel.empty()) {
        tasks.onMain([&] {
            if (writeError)
                model_.activity().relabel(load.activity, fmt::format("Indexed with errors \u2014 {} is browsable; metadata "
                                                                     "sync catches up next visit",
                                                                     load.label));
            if (!failureLabel.empty()) model_.activity().relabel(load.activity, failureLabel);
        });
    }
    DirectoryOpenPerf::recordStage("index write drain", drainStart, generation,
                                   fmt::format("{} rows scanned", result.scannedCount));
    return result;
}

void LibraryViewModelScan::mergeScanBatch(const std::vector<core::MediaAsset>& batch, RowIndex& rowIndex,
                                          bool& scanAppended) {
    if (batch.empty()) return;
    const auto& state = model_.state();
    if (rowIndex.size() != state.assets.size()) rowIndex = core::ScanReconciler::indexMap(state.assets);
    bool anyKnown = false, allKnownUnchanged = true;
    for (const auto& asset : batch) {
        const auto it = rowIndex.find(asset.id());
        if (it == rowIndex.end()) {
            allKnownUnchanged = false;
            continue;
        }
        anyKnown = true;
        if (!core::ScanReconciler::statEqual(state.assets[it->second], asset)) allKnownUnchanged = false;
    }
    if (anyKnown) {
        if (allKnownUnchanged) return;
        auto painted = state.assets;
        const auto outcome = core::ScanReconciler::mergeBatch(batch, painted, rowIndex);
        if (!outcome.appendedIDs.empty()) scanAppended = true;
        if (outcome.changed()) model_.setAssets(std::move(painted));
        return;
    }

    // Only new clips: append without rebuilding assetByID and, where the view allows, extend the
    // cached filtered list in place.
    auto& mutableState = model_.mutableState();
    const bool filteredValid = state.cachedFiltered && state.cachedFilterVersion == state.filterVersion;
    const bool idSetValid = state.cachedFilteredIDSet && state.cachedFilteredIDSetVersion == state.filterVersion;
    const auto base = state.assets.size();
    for (std::size_t j = 0; j < batch.size(); ++j) {
        rowIndex[batch[j].id()] = base + j;
        mutableState.assetByID.insert_or_assign(batch[j].id(), batch[j]);
    }
    model_.appendAssets(batch);
    auto& filter = model_.filter();
    if (filteredValid && filter.scanAppendFilterFastPathEligible()) {
        const auto context = filter.makeScanAppendFilterContext();
        for (const auto& asset : batch) {
            if (!filter.scanAppendMatchesFilter(asset, context)) continue;
            mutableState.cachedFiltered->push_back(asset);
            if (idSetValid) mutableState.cachedFilteredIDSet->insert(asset.id());
        }
        mutableState.cachedFilterVersion = state.filterVersion;
        if (idSetValid) mutableState.cachedFilteredIDSetVersion = state.filterVersion;
    }
    scanAppended = true;
}

void LibraryViewModelScan::revealGridAfterScanFlush() {
    const auto& state = model_.state();
    if (state.assets.empty()) return;
    const auto count = static_cast<std::int64_t>(state.assets.size());
    if (state.loadState.kind == LoadState::Kind::loading || state.loadState.kind == LoadState::Kind::loaded)
        model_.assign(&LibraryState::loadState, LoadState::loaded(count), Property::loadState);
}

void LibraryViewModelScan::releaseScanOrderHold(std::int64_t generation) {
    if (!model_.isLoadCurrent(generation) || !model_.state().scanOrderHold) return;
    model_.assign(&LibraryState::scanOrderHold, false, Property::scanOrderHold);
    model_.filter().invalidateFilter("setScanOrderHold(_:)");
}

} // namespace quillon::app
