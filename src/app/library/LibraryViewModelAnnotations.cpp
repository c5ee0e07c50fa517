#include "app/library/LibraryViewModelAnnotations.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelProjects.h"
#include "index/db/Database.h"
#include "index/logging/RenameContextResolver.h"
#include "index/tables/logging/DatabaseUserScalars.h"

namespace quillon::app {

LibraryViewModelAnnotations::LibraryViewModelAnnotations(LibraryViewModel& model) : model_(model) {
    annotationQuiet_.setSingleShot(true);
    annotationQuiet_.setTimerType(Qt::PreciseTimer);
    annotationQuiet_.setInterval(kQuietMs);
    QObject::connect(&annotationQuiet_, &QTimer::timeout, &model_, [this] { refreshUserAnnotations(annotationRequest_); });
    displayNameQuiet_.setSingleShot(true);
    displayNameQuiet_.setTimerType(Qt::PreciseTimer);
    displayNameQuiet_.setInterval(kQuietMs);
    QObject::connect(&displayNameQuiet_, &QTimer::timeout, &model_, [this] { refreshDisplayNames(displayNameRequest_); });
    // Another palette in force names the clips anew.
    QObject::connect(&model_, &LibraryViewModel::changed, &displayNameQuiet_, [this](LibraryViewModel::Property property) {
        if (property == LibraryViewModel::Property::profilesRevision) scheduleDisplayNameRefresh();
    });
}

LibraryViewModelAnnotations::~LibraryViewModelAnnotations() = default;

void LibraryViewModelAnnotations::setTagsRevision(std::int64_t revision) {
    model_.assign(&LibraryState::tagsRevision, revision, LibraryViewModel::Property::tagsRevision);
    scheduleUserAnnotationRefresh();
    scheduleDisplayNameRefresh();
}

void LibraryViewModelAnnotations::scheduleUserAnnotationRefresh() {
    ++annotationRequest_;
    annotationRefreshTask_.requestStop();
    annotationQuiet_.start();
}

void LibraryViewModelAnnotations::scheduleDisplayNameRefresh() {
    ++displayNameRequest_;
    displayNameRefreshTask_.requestStop();
    if (!model_.state().showLoggedNames) {
        displayNameQuiet_.stop();
        model_.assign(&LibraryState::displayNameByAssetID, DisplayNames(), LibraryViewModel::Property::displayNameByAssetID);
        return;
    }
    displayNameQuiet_.start();
}

void LibraryViewModelAnnotations::refreshUserAnnotations(std::int64_t request) {
    const auto db = model_.state().database;
    if (!db) return;
    annotationRefreshTask_ = model_.tasks().start("userAnnotationRefresh", [this, db, request](std::stop_token stop) {
        const auto current = [&] { return !stop.stop_requested() && annotationRequest_ == request && model_.state().database == db; };
        std::set<core::AssetID> ids;
        try {
            ids = index::DatabaseUserScalars(*db).assetIDsWithUserAnnotations();
        } catch (const std::exception&) {
            return; // the previous set stays
        }
        model_.tasks().onMain([&] {
            if (!current()) return;
            model_.assign(&LibraryState::userAnnotatedAssetIDs, std::move(ids), LibraryViewModel::Property::userAnnotatedAssetIDs);
        });
    });
}

bool LibraryViewModelAnnotations::hasPendingDisplayNameRefresh() const {
    return displayNameQuiet_.isActive() || !displayNameRefreshTask_.isFinished();
}

void LibraryViewModelAnnotations::refreshDisplayNames(std::int64_t request) {
    const LibraryState& state = model_.state();
    const auto db = state.database;
    if (!db) return;
    std::vector<core::MediaAsset> assets = model_.filter().filteredAssets();
    DisplayNameEpoch epoch{.showLoggedNames = state.showLoggedNames,
                           .tagsRevision = state.tagsRevision,
                           .suggestionsRevision = state.suggestionsRevision,
                           .profilesRevision = state.profilesRevision,
                           .projectsRevision = state.projectsRevision,
                           .assetIDs = {}};
    epoch.assetIDs.reserve(assets.size());
    for (const auto& asset : assets)
        epoch.assetIDs.push_back(asset.id());
    if (auto names = displayNameMemo_.value(epoch)) {
        model_.assign(&LibraryState::displayNameByAssetID, std::move(*names), LibraryViewModel::Property::displayNameByAssetID);
        return;
    }
    core::LogSelectorProfile palette = model_.projects().resolvedPalette(state.activeProjectID);
    displayNameRefreshTask_ = model_.tasks().start(
        "displayNameRefresh", [this, db, request, assets = std::move(assets), palette = std::move(palette),
                               epoch = std::move(epoch)](std::stop_token stop) mutable {
            auto names = index::RenameContextResolver::composedDisplayNames(assets, palette, *db, stop);
            model_.tasks().onMain([&] {
                // A newer request, a changed index or a stop leaves the names as they are.
                if (stop.stop_requested() || displayNameRequest_ != request || model_.state().database != db) return;
                displayNameMemo_.store(names, std::move(epoch));
                model_.assign(&LibraryState::displayNameByAssetID, std::move(names),
                              LibraryViewModel::Property::displayNameByAssetID);
            });
        });
}

} // namespace quillon::app
