#include "app/library/LibraryViewModelFirstPaint.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelProjectMembers.h"
#include "core/common/Text.h"
#include "core/jobs/ActivityCenter.h"
#include "core/scan/ScanReconciler.h"
#include "identity/VirtualClipID.h"
#include "index/db/Database.h"
#include "index/routing/IndexDecorationSnapshot.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

} // namespace

std::optional<index::IndexFirstPaint::Snapshot>
LibraryViewModelFirstPaint::readOnlyIndexSnapshot(const std::vector<std::filesystem::path>& roots) {
    return index::IndexFirstPaint::readOnlyIndexSnapshot(roots, model_.services().defaults, model_.services().volumes);
}

void LibraryViewModelFirstPaint::applyIndexFirstPaint(const std::vector<core::MediaAsset>& assets, AssetIDSet& paintedIDs,
                                                      RowIndex& rowIndex, const std::string& scanLabel,
                                                      const core::Uuid& activity) {
    std::vector<core::MediaAsset> kept;
    kept.reserve(assets.size());
    for (const auto& asset : assets) {
        if (asset.kind() == core::MediaKind::sidecar || asset.kind() == core::MediaKind::unknown) continue;
        if (identity::VirtualClipID::isVirtual(asset.id().rawValue())) continue;
        kept.push_back(asset);
    }
    if (kept.empty()) return;
    core::ScanReconciler::sortByFileName(kept);
    paintedIDs.clear();
    for (const auto& asset : kept) paintedIDs.insert(asset.id());
    rowIndex = core::ScanReconciler::indexMap(kept);
    std::map<core::MediaKind, std::int64_t> counts;
    for (const auto& asset : kept) ++counts[asset.kind()];
    const auto count = static_cast<std::int64_t>(kept.size());
    model_.setAssets(std::move(kept));

    // Members of the active project that lie outside the painted folders follow them (not counted).
    const auto& state = model_.state();
    if (state.activeProjectID && state.projectRows.covers(*state.activeProjectID)) {
        std::vector<core::MediaAsset> members;
        for (const auto& row : state.projectRows.rows())
            if (!state.assetByID.contains(row.id())) members.push_back(row);
        model_.projectMembers().restoreProjectRowsIntoGrid(members);
    }

    model_.assignKindCounts(std::move(counts));
    model_.assign(&LibraryState::loadState, LoadState::loaded(count), Property::loadState);
    model_.activity().relabel(activity, fmt::format("Refreshing {}\u2026 {} indexed", scanLabel, count));
}

bool LibraryViewModelFirstPaint::readAndApply(const std::shared_ptr<index::Database>& db, std::int64_t generation,
                                              bool reportSeated) {
    const auto snapshot = index::IndexDecorationSnapshot::read(db, 3.0);
    return model_.tasks().onMain([&] {
        if (!model_.isLoadCurrent(generation) || !snapshot || snapshot->isEmpty()) return false;
        applyDecorations(*snapshot);
        if (reportSeated) {
            const auto& state = model_.state();
            model_.reportIndexFirst(IndexFirstEvent::decorationsSeated(static_cast<std::int64_t>(state.ratingByAsset.size()),
                                                                       static_cast<std::int64_t>(state.reviewFlagByAsset.size()),
                                                                       static_cast<std::int64_t>(state.loggedAssetIDs.size())));
        }
        return true;
    });
}

bool LibraryViewModelFirstPaint::seatIndexDecorations(const std::shared_ptr<index::Database>& db, std::int64_t generation) {
    return readAndApply(db, generation, true);
}

void LibraryViewModelFirstPaint::refreshDecorationsAfterReadBack(const std::shared_ptr<index::Database>& db,
                                                                 std::int64_t generation) {
    readAndApply(db, generation, false);
}

void LibraryViewModelFirstPaint::applyDecorations(const index::IndexDecorationSnapshot& snapshot) {
    if (snapshot.ratings) model_.assign(&LibraryState::ratingByAsset, *snapshot.ratings, Property::ratingByAsset);
    if (snapshot.flags) model_.assign(&LibraryState::reviewFlagByAsset, *snapshot.flags, Property::reviewFlagByAsset);
    if (snapshot.reframes) model_.assign(&LibraryState::reframeByAsset, *snapshot.reframes, Property::reframeByAsset);
    if (snapshot.logOverrides)
        model_.assign(&LibraryState::logOverrideByAsset, *snapshot.logOverrides, Property::logOverrideByAsset);
    if (snapshot.logDetections)
        model_.assign(&LibraryState::logDetectionByAsset, *snapshot.logDetections, Property::logDetectionByAsset);
    if (snapshot.logged) model_.assign(&LibraryState::loggedAssetIDs, *snapshot.logged, Property::loggedAssetIDs);
    model_.bump(&LibraryState::tagsRevision, Property::tagsRevision);
}

} // namespace quillon::app
