#include "app/library/LibraryViewModelContentKeys.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelMetadata.h"
#include "core/common/Caught.h"
#include "index/db/Database.h"
#include "index/sync/ContentKeyPass.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/clips/DatabaseRehome.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

} // namespace

void LibraryViewModelContentKeys::startComputeContentKeysAndRehome(std::int64_t generation) {
    model_.tasks().start("content keys", [this, generation](std::stop_token stop) {
        computeContentKeysAndRehome(generation, stop);
    });
}

bool LibraryViewModelContentKeys::contentKeyPassOwnsLane(const LaneToken& token) const {
    const auto lane = model_.jobs().ambientLane(core::AssetJobKind::contentKey);
    return (lane ? LaneToken(lane->startedAt) : LaneToken()) == token;
}

void LibraryViewModelContentKeys::computeContentKeysAndRehome(std::int64_t generation, std::stop_token stop) {
    constexpr auto kLane = core::AssetJobKind::contentKey;
    std::shared_ptr<index::Database> db;
    std::vector<core::MediaAsset> snapshot;
    LaneToken token;
    model_.tasks().onMain([&] {
        db = model_.state().database;
        if (!db) return;
        snapshot = model_.state().assets;
        if (snapshot.empty()) return;
        auto& jobs = model_.jobs();
        jobs.noteAmbientWork(kLane, static_cast<std::int64_t>(snapshot.size()),
                             std::chrono::system_clock::now());
        if (const auto lane = jobs.ambientLane(kLane)) token = lane->startedAt;
    });
    if (!db || snapshot.empty()) return;

    const auto isCurrent = [&] {
        if (stop.stop_requested()) return false;
        return model_.tasks().onMain(
            [&] { return contentKeyPassOwnsLane(token) && model_.isLoadCurrent(generation); });
    };
    // Posts the progress to the main thread and returns at once; dropped once the model is gone.
    const auto reportDone = [this, token](std::int64_t count) {
        QMetaObject::invokeMethod(
            &model_,
            [this, token, count] {
                if (contentKeyPassOwnsLane(token))
                    model_.jobs().noteAmbientProgress(kLane, count, std::chrono::system_clock::now());
            },
            Qt::QueuedConnection);
    };
    const auto outcome = index::ContentKeyPass::runContentKeyPass(*db, snapshot, isCurrent, reportDone);

    // The lane reaches its total even when the pass stopped early.
    const auto remaining = static_cast<std::int64_t>(snapshot.size()) - outcome.processed;
    model_.tasks().onMain([&] {
        if (remaining > 0 && contentKeyPassOwnsLane(token))
            model_.jobs().noteAmbientProgress(kLane, remaining, std::chrono::system_clock::now());
    });
    if (!outcome.finished || !model_.isLoadCurrentOnAnyThread(generation)) return;

    const auto moved = index::DatabaseRehome(*db).rehomeMetadataByContentKey();
    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    if (moved.rows > 0 || moved.cols > 0) {
        index::DatabaseAssets assets(*db);
        const auto ratings = core::caught([&] { return assets.allRatings(); });
        const auto flags = core::caught([&] { return assets.allReviewFlags(); });
        const auto reframes = core::caught([&] { return index::DatabaseUserScalars(*db).allReframes(); });
        const auto aesthetics = core::caught([&] { return assets.aestheticsByAsset(); });
        const auto timecodes =
            core::caught([&] { return index::DatabaseMetadata(*db).allTimecodeStartMs(); });
        const auto overrides = core::caught([&] { return index::DatabaseLogDetection(*db).logOverrides(); });
        model_.tasks().onMain([&] {
            if (!model_.isLoadCurrent(generation)) return;
            if (ratings) model_.assign(&LibraryState::ratingByAsset, *ratings, Property::ratingByAsset);
            if (flags) model_.assign(&LibraryState::reviewFlagByAsset, *flags, Property::reviewFlagByAsset);
            if (reframes) model_.assign(&LibraryState::reframeByAsset, *reframes, Property::reframeByAsset);
            if (aesthetics) {
                model_.announce(&LibraryState::aestheticsByAsset, *aesthetics, Property::aestheticsByAsset);
            }
            if (timecodes)
                model_.assign(&LibraryState::timecodeMsByAsset, *timecodes, Property::timecodeMsByAsset);
            if (overrides) model_.assign(&LibraryState::logOverrideByAsset, *overrides, Property::logOverrideByAsset);
        });
        model_.metadata().hydrateBasicMetadata(db, generation);
        core::caught([&] {
            model_.tagVocabulary().load(*db);
            return true;
        });
        model_.tasks().onMain([&] {
            if (model_.isLoadCurrent(generation)) model_.bump(&LibraryState::tagsRevision, Property::tagsRevision);
        });
    }
    rebuildProjectResolutionMaps();
}

void LibraryViewModelContentKeys::rebuildProjectResolutionMaps() {
    std::shared_ptr<index::Database> db;
    std::vector<core::AssetID> ids;
    std::int64_t generation = 0;
    model_.tasks().onMain([&] {
        db = model_.state().database;
        generation = model_.state().loadGeneration;
        for (const auto& asset : model_.state().assets) ids.push_back(asset.id());
    });
    if (!db) return;
    const auto rows = core::caught([&] { return index::DatabaseAssets(*db).fetchAssets(ids); });
    if (!rows) return;
    model_.tasks().onMain([&] {
        if (!model_.isLoadCurrent(generation)) return;
        auto& state = model_.mutableState();
        state.assetIDByContentKey.clear();
        state.contentKeyByAssetID.clear();
        state.assetIDByPath.clear();
        for (const auto& row : *rows) {
            const auto& id = row.asset.id();
            state.assetIDByPath.emplace(row.asset.urlText(), id);
            if (!row.contentKey) continue;
            state.contentKeyByAssetID[id] = *row.contentKey;
            // One id per key: the one that sorts first.
            auto [it, inserted] = state.assetIDByContentKey.emplace(*row.contentKey, id);
            if (!inserted && id.rawValue() < it->second.rawValue()) it->second = id;
        }
    });
}

} // namespace quillon::app
