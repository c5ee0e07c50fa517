#pragma once

#include "app/library/LibraryViewModel.h"
#include "core/media/MediaAsset.h"
#include "core/multicam/MulticamStack.h"

#include <QAbstractListModel>

#include <optional>
#include <unordered_map>

namespace quillon::app {

// The browse grid's rows: the library's filtered clips in display order. Rebuilt only when the filtered
// list changes; any other change that a cell shows repaints the rows without rebuilding them.
class AssetGridModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit AssetGridModel(LibraryViewModel& library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the cell's name; tool tip: the name block's tool tip (plain text).
    QVariant data(const QModelIndex& index, int role) const override;

    LibraryViewModel& library() const { return library_; }
    const core::MediaAsset& asset(int row) const;
    std::optional<int> rowOf(const core::AssetID& id) const;
    // The multicam stack holding the clip, if any.
    const core::MulticamStack* multicamStack(const core::AssetID& id) const;

signals:
    // The grid's geometry inputs changed (thumbnail size or orientation).
    void layoutInputsChanged();
    // The clips' pictures must be loaded again (the derivative caches were cleared).
    void picturesInvalidated();
    // The primary clip should be brought into view.
    void revealRequested();

private:
    void onChanged(LibraryViewModel::Property property);
    void rebuildStackIndex();

    LibraryViewModel& library_;
    int rows_ = 0;
    std::unordered_map<core::AssetID, const core::MulticamStack*> stackByAsset_;
};

} // namespace quillon::app
