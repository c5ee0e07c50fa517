#include "app/library/LibraryViewModelReelData.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/shell/ReelPerf.h"
#include "core/common/Log.h"
#include "core/reels/ReelCaptureOrder.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <exception>
#include <filesystem>
#include <utility>

namespace quillon::app {

using Property = LibraryViewModel::Property;

std::string LibraryViewModelReelData::currentKey() const {
    const LibraryState& state = model_.state();
    return std::to_string(state.filterVersion) + "|" + std::to_string(state.markersRevision) + "|" +
           std::to_string(state.segmentsRevision) + "|" + std::to_string(state.subjectsRevision) + "|" +
           std::to_string(state.subjectSpansRevision);
}

void LibraryViewModelReelData::ensureReelDataFresh(std::function<void()> done) {
    const std::string key = currentKey();
    if (model_.state().reelDataBuiltForVersion == key) {
        if (done) done();
        return;
    }
    if (!inFlight_) {
        rebuildThen(key, std::move(done));
        return;
    }
    // Join the rebuild in flight, then build for this key unless that one already did.
    waiters_.push_back([this, key, done = std::move(done)]() mutable {
        if (model_.state().reelDataBuiltForVersion == key) {
            if (done) done();
            return;
        }
        rebuildThen(key, std::move(done));
    });
}

void LibraryViewModelReelData::rebuildThen(const std::string& key, std::function<void()> done) {
    if (done) waiters_.push_back(std::move(done));
    if (!inFlight_) startRebuild(key);
}

void LibraryViewModelReelData::startRebuild(const std::string& key) {
    inFlight_ = true;
    model_.assign(&LibraryState::reelDataRebuilding, true, Property::reelDataRebuilding);
    const LibraryState& state = model_.state();
    const std::vector<core::MediaAsset>& population = model_.filter().filteredAssets();
    std::shared_ptr<index::Database> database = state.database;
    if (!database || population.empty()) {
        publish(key, core::ReelMap(), ReelRailData());
        finishRebuild();
        return;
    }

    // The ordering facts the library already holds for each clip.
    std::vector<core::ReelCaptureOrder::ClipInfo> clips;
    std::vector<core::AssetID> ids;
    clips.reserve(population.size());
    ids.reserve(population.size());
    for (const core::MediaAsset& asset : population) {
        core::ReelCaptureOrder::ClipInfo clip;
        clip.assetID = asset.id();
        clip.filename = asset.url().filename().string();
        if (const auto it = state.videoMetadataByAsset.find(asset.id()); it != state.videoMetadataByAsset.end()) {
            clip.captureDate = it->second.recordedDate;
            clip.durationMs = it->second.durationMs;
        }
        if (const auto it = state.timecodeMsByAsset.find(asset.id()); it != state.timecodeMsByAsset.end())
            clip.timecodeMs = it->second;
        clips.push_back(std::move(clip));
        ids.push_back(asset.id());
    }

    model_.tasks().start("reel data", [this, key, database, clips = std::move(clips),
                                       ids = std::move(ids)](std::stop_token) mutable {
        const auto since = ReelPerf::now();
        const auto count = static_cast<std::int64_t>(ids.size());
        ReelRailData rail;
        try {
            rail.segmentsByAsset = index::DatabaseSegments(*database).segments(ids);
        } catch (const std::exception& error) {
            // Clips whose rails cannot be read keep their place on the reel with empty rails.
            core::log::warning("[reel] segment read failed: {}", error.what());
        }
        ReelPerf::mark("rail fetches", count, since);
        core::ReelMap map(core::ReelCaptureOrder::order(std::move(clips)));
        ReelPerf::mark("fold (off-main)", count, since);
        model_.tasks().onMain([&] {
            if (currentKey() == key) publish(key, std::move(map), std::move(rail));
            finishRebuild();
        });
    });
}

void LibraryViewModelReelData::publish(const std::string& key, core::ReelMap map, ReelRailData rail) {
    model_.assign(&LibraryState::reelMap, std::move(map), Property::reelMap);
    model_.assign(&LibraryState::reelRailData, std::move(rail), Property::reelRailData);
    model_.mutableState().reelDataBuiltForVersion = key;
}

void LibraryViewModelReelData::finishRebuild() {
    inFlight_ = false;
    model_.assign(&LibraryState::reelDataRebuilding, false, Property::reelDataRebuilding);
    for (auto& waiter : std::exchange(waiters_, {})) waiter();
}

} // namespace quillon::app
