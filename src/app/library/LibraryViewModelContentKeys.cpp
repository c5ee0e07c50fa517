#include "app/library/LibraryViewModelContentKeys.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelMetadata.h"
#include "core/common/Caught.h"
#include "index/db/Database.h"
#include "index/sync/ContentKeyPass.h"
#include "index/tables/clips/DatabaseAssets.h"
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

void LibraryViewModelContentKeys::computeContentKeysAndRehome(std::int64_t generation, std::stop_token stop) {
    std::shared_ptr<index::Database> db;
    std::vector<core::MediaAsset> snapshot;
    model_.tasks().onMain([&] {
        db = model_.state().database;
        if (db) snapshot = model_.state().assets;
    });
    if (!db || snapshot.empty()) return;

    const auto outcome = index::ContentKeyPass::runContentKeyPass(
        *db, snapshot, [&] { return !stop.stop_requested() && model_.isLoadCurrentOnAnyThread(generation); },
        [](std::int64_t) {});
    if (!outcome.finished || !model_.isLoadCurrentOnAnyThread(generation)) return;

    const auto moved = index::DatabaseRehome(*db).rehomeMetadataByContentKey();
    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    if (moved.rows > 0 || moved.cols > 0) {
        index::DatabaseAssets assets(*db);
        const auto ratings = core::caught([&] { return assets.allRatings(); });
        const auto flags = core::caught([&] { return assets.allReviewFlags(); });
        const auto reframes = core::caught([&] { return index::DatabaseUserScalars(*db).allReframes(); });
        const auto overrides = core::caught([&] { return index::DatabaseLogDetection(*db).logOverrides(); });
        model_.tasks().onMain([&] {
            if (!model_.isLoadCurrent(generation)) return;
            if (ratings) model_.assign(&LibraryState::ratingByAsset, *ratings, Property::ratingByAsset);
            if (flags) model_.assign(&LibraryState::reviewFlagByAsset, *flags, Property::reviewFlagByAsset);
            if (reframes) model_.assign(&LibraryState::reframeByAsset, *reframes, Property::reframeByAsset);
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
