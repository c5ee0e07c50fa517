#include "app/library/LibraryViewModelAnnotations.h"

#include "app/library/LibraryViewModel.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseUserScalars.h"

namespace quillon::app {

LibraryViewModelAnnotations::LibraryViewModelAnnotations(LibraryViewModel& model) : model_(model) {
    annotationQuiet_.setSingleShot(true);
    annotationQuiet_.setTimerType(Qt::PreciseTimer);
    annotationQuiet_.setInterval(kQuietMs);
    QObject::connect(&annotationQuiet_, &QTimer::timeout, &model_, [this] { refreshUserAnnotations(annotationRequest_); });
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
    if (model_.state().showLoggedNames) return;
    model_.assign(&LibraryState::displayNameByAssetID, decltype(LibraryState::displayNameByAssetID)(),
                  LibraryViewModel::Property::displayNameByAssetID);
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

} // namespace quillon::app
