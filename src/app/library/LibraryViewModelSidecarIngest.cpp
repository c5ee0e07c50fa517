#include "app/library/LibraryViewModelSidecarIngest.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFirstPaint.h"
#include "core/common/Log.h"
#include "identity/VirtualClipID.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::app {

void LibraryViewModelSidecarIngest::startIngestSidecarsOnScan(std::int64_t generation,
                                                              std::unordered_set<std::string> presentSidecarPaths) {
    model_.tasks().start("sidecar read-back", [this, generation, present = std::move(presentSidecarPaths)](
                                                  std::stop_token stop) { ingestSidecarsOnScan(generation, present, stop); });
}

void LibraryViewModelSidecarIngest::ingestSidecarsOnScan(std::int64_t generation,
                                                         const std::unordered_set<std::string>& presentSidecarPaths,
                                                         std::stop_token stop) {
    std::shared_ptr<index::Database> db;
    // Sub-clips are left out: their record names the parent's file, whose sidecar is the parent's own.
    std::vector<std::pair<core::AssetID, std::string>> work;
    model_.tasks().onMain([&] {
        db = model_.state().database;
        if (!db) return;
        for (const auto& asset : model_.state().assets)
            if (!identity::VirtualClipID::isVirtual(asset.id().rawValue())) work.emplace_back(asset.id(), asset.urlText());
    });
    if (!db || work.empty()) return;

    index::SidecarBridge bridge(*db);
    std::int64_t changedTotal = 0, changedSinceRefresh = 0, skipped = 0;
    std::vector<index::SidecarBridge::SidecarIngestItem> chunk;
    // Offers the collected clips in one chunk; false when the pass must end.
    const auto offer = [&] {
        if (chunk.empty()) return true;
        const auto changed = bridge.ingestSidecarsIfNewer(chunk);
        chunk.clear();
        std::int64_t absorbed = 0;
        for (const bool c : changed) absorbed += c ? 1 : 0;
        changedTotal += absorbed;
        changedSinceRefresh += absorbed;
        // A chunk is applied at once: one refresh covers however many times it crossed the step.
        if (changedSinceRefresh >= refreshEvery) {
            if (!model_.isLoadCurrentOnAnyThread(generation)) return false;
            model_.firstPaint().refreshDecorationsAfterReadBack(db, generation);
            changedSinceRefresh = 0;
        }
        return true;
    };
    for (const auto& [id, url] : work) {
        if (stop.stop_requested() || !model_.isLoadCurrentOnAnyThread(generation)) return;
        if (!presentSidecarPaths.contains(url + ".quill.json")) {
            ++skipped;
            continue;
        }
        chunk.push_back({id, url});
        if (chunk.size() == chunkSize && !offer()) return;
    }
    if (stop.stop_requested() || !model_.isLoadCurrentOnAnyThread(generation) || !offer()) return;
    if (skipped > 0) {
        core::log::info("[scan] sidecar read-back: {} checked, {} skipped via the walk's own listings (\u00a785)",
                        static_cast<std::int64_t>(work.size()) - skipped, skipped);
    }
    if (changedTotal > 0 && changedSinceRefresh > 0 && model_.isLoadCurrentOnAnyThread(generation))
        model_.firstPaint().refreshDecorationsAfterReadBack(db, generation);
}

} // namespace quillon::app
