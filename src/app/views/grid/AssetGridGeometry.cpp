#include "app/views/grid/AssetGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillon::app {

double AssetGridGeometry::columnMinWidth(double thumbSize, GridCellOrientation orientation) {
    if (orientation == GridCellOrientation::horizontal) return thumbSize;
    return std::max(thumbSize * 0.5625 * 0.5625 * 2.6, 100.0);
}

AssetGridGeometry::Columns AssetGridGeometry::columns(double available, double minWidth) {
    Columns result;
    if (minWidth <= 0) return result;
    result.count = std::max(1, static_cast<int>(std::floor((available + kSpacing) / (minWidth + kSpacing))));
    const double shared = (available - kSpacing * (result.count - 1)) / result.count;
    result.width = std::clamp(shared, minWidth, minWidth * 1.35);
    return result;
}

QSizeF AssetGridGeometry::pictureSize(double contentWidth, GridCellOrientation orientation) {
    const double ratio = orientation == GridCellOrientation::horizontal ? 9.0 / 16.0 : 16.0 / 9.0;
    return {contentWidth, contentWidth * ratio};
}

QSizeF AssetGridGeometry::cellSize(double cellWidth, GridCellOrientation orientation, double nameBlockHeight) {
    const QSizeF picture = pictureSize(cellWidth - 2 * kCellPadding, orientation);
    return {cellWidth, kCellPadding + picture.height() + kRowGap + nameBlockHeight + kCellPadding};
}

QRectF AssetGridGeometry::pictureRect(const QRectF& cell, GridCellOrientation orientation) {
    const QSizeF picture = pictureSize(cell.width() - 2 * kCellPadding, orientation);
    return {cell.left() + kCellPadding, cell.top() + kCellPadding, picture.width(), picture.height()};
}

} // namespace quillon::app
