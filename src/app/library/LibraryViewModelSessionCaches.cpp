#include "app/library/LibraryViewModelSessionCaches.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelContentKeys.h"
#include "app/library/LibraryViewModelMetadata.h"
#include "app/library/LibraryViewModelPeople.h"
#include "core/common/Caught.h"
#include "core/common/Text.h"
#include "core/media/SceneDetector.h"
#include "core/media/SceneDetectorParams.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/media/DatabaseFrameAnalysis.h"
#include "index/tables/clips/DatabaseContentKeys.h"
#include "index/tables/media/DatabaseKeystoneVerdicts.h"
#include "index/tables/media/DatabaseLogDetection.h"
#include "index/tables/media/DatabaseMulticam.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseRosters.h"

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

} // namespace

bool LibraryViewModelSessionCaches::hasPendingSearch(std::string_view searchText, std::size_t logFacetCount) {
    return !core::text::trimmed(searchText).empty() || logFacetCount > 0;
}

bool LibraryViewModelSessionCaches::adoptSearchEngine(const std::shared_ptr<index::Database>& db) {
    const bool hadEngine = model_.state().searchEngine != nullptr;
    model_.announce(&LibraryState::searchEngine, db, Property::searchEngine);
    return !hadEngine && hasPendingSearch(model_.state().searchText, 0);
}

void LibraryViewModelSessionCaches::releaseSearchEngineCache() {
    auto& state = model_.mutableState();
    std::vector<std::shared_ptr<index::Database>> handles;
    for (auto& [volume, handle] : state.searchEngineSideHandles) handles.push_back(std::move(handle));
    state.searchEngineSideHandles.clear();
    state.searchEngineByVolume.clear();
    if (handles.empty()) return;
    model_.tasks().start("close search handles", [handles = std::move(handles)](std::stop_token) {
        for (const auto& handle : handles)
            if (handle) handle->close();
    });
}

bool LibraryViewModelSessionCaches::hydrateKeystoneVerdictCache(const std::shared_ptr<index::Database>& db,
                                                                std::int64_t generation) {
    auto& tasks = model_.tasks();
    const auto assignVerdicts = [&](std::unordered_map<core::AssetID, core::KeystoneVerdict> verdicts) {
        return tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            model_.assign(&LibraryState::keystoneVerdictByAsset, std::move(verdicts),
                          Property::keystoneVerdictByAsset);
            return true;
        });
    };
    if (!model_.isLoadCurrentOnAnyThread(generation)) return false;
    index::DatabaseKeystoneVerdicts store(*db);
    if (core::caught([&] { return store.keystoneVerdictCount(); }).value_or(0) <= 0) return assignVerdicts({});

    auto version = tasks.onMain([&] { return model_.state().sceneDetectFFmpegVersionCache; });
    if (!version) {
        version = core::SceneDetector::ffmpegVersion();
        tasks.onMain([&] { model_.mutableState().sceneDetectFFmpegVersionCache = version; });
    }
    const auto rows = store.keystoneVerdicts(core::SceneDetectorParams{1.0, std::nullopt, *version}.token());
    if (rows.empty()) return assignVerdicts({});

    std::unordered_map<core::AssetID, core::KeystoneVerdict> byAsset;
    if (const auto keys = core::caught([&] { return index::DatabaseContentKeys(*db).allContentKeys(); }))
        for (const auto& [asset, contentKey] : *keys)
            if (const auto row = rows.find(contentKey); row != rows.end())
                byAsset.emplace(asset, row->second.verdict);
    return assignVerdicts(std::move(byAsset));
}

// The resolution maps are rebuilt the same way after a full walk and after an adoption.
void LibraryViewModelSessionCaches::hydrateSessionCaches(const std::shared_ptr<index::Database>& db,
                                                         [[maybe_unused]] bool fullVolumeScan,
                                                         std::int64_t generation) {
    if (!db) return;
    auto& tasks = model_.tasks();
    // Reads off the main thread, then assigns on it while the load is current; false once stale.
    const auto step = [&](auto read, auto apply) {
        if (!model_.isLoadCurrentOnAnyThread(generation)) return false;
        auto value = read();
        return tasks.onMain([&] {
            if (!model_.isLoadCurrent(generation)) return false;
            apply(std::move(value));
            return true;
        });
    };
    // The model's primary index as it is now; none while no index is adopted.
    const auto primary = [&] { return tasks.onMain([&] { return model_.state().database; }); };
    const auto orEmpty = [](auto read) { return core::caught(read).value_or(decltype(read()){}); };

    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    core::caught([&] {
        model_.tagVocabulary().load(*db);
        return true;
    });

    if (!step(
            [&] { return orEmpty([&] { return index::DatabaseEntities(*db).topNumberedSubjectByAsset(); }); },
            [&](auto top) {
                model_.assign(&LibraryState::topJerseyByAsset, std::move(top), Property::topJerseyByAsset);
            }))
        return;

    if (!step([&] { return orEmpty([&] { return index::DatabaseMulticam(*db).allMulticamStacks(); }); },
              [&](std::vector<core::MulticamStack> stacks) {
                  std::map<std::string, core::MulticamStack> byID;
                  for (auto& stack : stacks)
                      byID.insert_or_assign(stack.id, std::move(stack));
                  model_.assign(&LibraryState::multicamStacksByID, std::move(byID),
                                Property::multicamStacksByID);
              }))
        return;

    if (!hydrateKeystoneVerdictCache(db, generation)) return;

    if (const auto current = primary()) {
        if (!step([&] { return orEmpty([&] { return index::DatabaseRosters(*current).listRosters(); }); },
                  [&](auto rosters) {
                      model_.assign(&LibraryState::rosters, std::move(rosters), Property::rosters);
                  }))
            return;
    }
    if (const auto current = primary()) {
        if (!step(
                [&] {
                    return orEmpty([&] { return index::DatabaseLogFields(*current).assetIDsWithLogData(); });
                },
                [&](auto ids) {
                    model_.assign(&LibraryState::loggedAssetIDs, std::move(ids), Property::loggedAssetIDs);
                }))
            return;
    }
    if (!step(
            [&] {
                return orEmpty([&] { return index::DatabaseUserScalars(*db).assetIDsWithUserAnnotations(); });
            },
            [&](auto ids) {
                model_.assign(&LibraryState::userAnnotatedAssetIDs, std::move(ids),
                              Property::userAnnotatedAssetIDs);
            }))
        return;

    if (!step([&] { return orEmpty([&] { return index::DatabaseFrameAnalysis(*db).allFrameAnalysis(); }); },
              [&](auto analysis) {
                  model_.assign(&LibraryState::frameAnalysisByAsset, std::move(analysis),
                                Property::frameAnalysisByAsset);
              }))
        return;

    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    model_.metadata().hydrateBasicMetadata(db, generation);

    if (!step([&] { return orEmpty([&] { return index::DatabaseAssets(*db).allRatings(); }); },
              [&](auto ratings) {
                  model_.assign(&LibraryState::ratingByAsset, std::move(ratings), Property::ratingByAsset);
              }))
        return;
    if (!step([&] { return orEmpty([&] { return index::DatabaseAssets(*db).allReviewFlags(); }); },
              [&](auto flags) {
                  model_.assign(&LibraryState::reviewFlagByAsset, std::move(flags),
                                Property::reviewFlagByAsset);
              }))
        return;
    if (!step([&] { return orEmpty([&] { return index::DatabaseUserScalars(*db).allReframes(); }); },
              [&](auto reframes) {
                  model_.assign(&LibraryState::reframeByAsset, std::move(reframes), Property::reframeByAsset);
              }))
        return;
    if (!step([&] { return orEmpty([&] { return index::DatabaseAssets(*db).aestheticsByAsset(); }); },
              [&](auto aesthetics) {
                  // Views are told even when the map is unchanged.
                  model_.announce(&LibraryState::aestheticsByAsset, std::move(aesthetics), Property::aestheticsByAsset);
              }))
        return;
    if (!step([&] { return orEmpty([&] { return index::DatabaseMetadata(*db).allTimecodeStartMs(); }); },
              [&](auto timecodes) {
                  model_.assign(&LibraryState::timecodeMsByAsset, std::move(timecodes),
                                Property::timecodeMsByAsset);
              }))
        return;
    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    model_.people().refreshPeopleClusters();

    if (!step([&] { return orEmpty([&] { return index::DatabaseLogDetection(*db).logOverrides(); }); },
              [&](auto overrides) {
                  model_.assign(&LibraryState::logOverrideByAsset, std::move(overrides),
                                Property::logOverrideByAsset);
              }))
        return;
    if (!step([&] { return orEmpty([&] { return index::DatabaseLogDetection(*db).logDetections(); }); },
              [&](auto detections) {
                  model_.assign(&LibraryState::logDetectionByAsset, std::move(detections),
                                Property::logDetectionByAsset);
              }))
        return;

    if (!model_.isLoadCurrentOnAnyThread(generation)) return;
    model_.contentKeys().rebuildProjectResolutionMaps();
}

} // namespace quillon::app
