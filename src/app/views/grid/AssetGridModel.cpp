#include "app/views/grid/AssetGridModel.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/views/grid/GridCellNameBlock.h"

namespace quillon::app {

using Property = LibraryViewModel::Property;

AssetGridModel::AssetGridModel(LibraryViewModel& library, QObject* parent)
    : QAbstractListModel(parent), library_(library) {
    rows_ = static_cast<int>(library_.filter().filteredAssets().size());
    rebuildStackIndex();
    connect(&library_, &LibraryViewModel::changed, this, &AssetGridModel::onChanged);
}

int AssetGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

const core::MediaAsset& AssetGridModel::asset(int row) const {
    return library_.filter().filteredAssets()[static_cast<std::size_t>(row)];
}

std::optional<int> AssetGridModel::rowOf(const core::AssetID& id) const {
    const auto& assets = library_.filter().filteredAssets();
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (assets[i].id() == id) return static_cast<int>(i);
    return std::nullopt;
}

const core::MulticamStack* AssetGridModel::multicamStack(const core::AssetID& id) const {
    const auto it = stackByAsset_.find(id);
    return it == stackByAsset_.end() ? nullptr : it->second;
}

QVariant AssetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return GridCellNameBlock::of(library_.state(), asset(index.row())).name;
    case Qt::ToolTipRole: {
        QString tip = GridCellNameBlock::of(library_.state(), asset(index.row())).tooltip;
        return tip.isEmpty() ? QVariant() : QVariant(tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    }
    default: return {};
    }
}

void AssetGridModel::rebuildStackIndex() {
    stackByAsset_.clear();
    for (const auto& [stackID, stack] : library_.state().multicamStacksByID)
        for (const auto& member : stack.members)
            stackByAsset_.emplace(core::AssetID(member.assetID), &stack);
}

void AssetGridModel::onChanged(LibraryViewModel::Property property) {
    switch (property) {
    case Property::assets:
    case Property::filterVersion:
        beginResetModel();
        rows_ = static_cast<int>(library_.filter().filteredAssets().size());
        endResetModel();
        return;
    case Property::multicamStacksByID: rebuildStackIndex(); [[fallthrough]];
    case Property::selection:
    case Property::selectedAssets:
    case Property::offlineAssetIDs:
    case Property::pendingSubjectAssetIDs:
    case Property::suggestedPendingIDs:
    case Property::topJerseyByAsset:
    case Property::keystoneVerdictByAsset:
    case Property::loggedAssetIDs:
    case Property::userAnnotatedAssetIDs:
    case Property::ratingByAsset:
    case Property::reviewFlagByAsset:
    case Property::displayNameByAssetID:
    case Property::showLoggedNames:
    case Property::virtualClipByID:
        if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1));
        return;
    case Property::gridThumbSize:
    case Property::gridOrientationMode: emit layoutInputsChanged(); return;
    case Property::derivativeCacheEpoch: emit picturesInvalidated(); return;
    case Property::gridScrollTick: emit revealRequested(); return;
    default: return;
    }
}

} // namespace quillon::app
