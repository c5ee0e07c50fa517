#pragma once

#include <QRectF>
#include <QSizeF>

namespace quillon::app {

// The picture orientation the grid's cells are laid out for.
enum class GridCellOrientation { horizontal, vertical };

// Sizes of the browse grid and its cells, in points.
struct AssetGridGeometry {
    static constexpr double kPadding = 12;     // around the grid
    static constexpr double kSpacing = 7;      // between columns and rows
    static constexpr double kCellPadding = 8;  // around a cell's content
    static constexpr double kRowGap = 6;       // between the picture and the name block
    static constexpr double kCornerRadius = 8;
    static constexpr double kNameFont = 11;
    static constexpr double kFileNameFont = 9;

    struct Columns {
        int count = 1;
        double width = 0;
    };

    // The narrowest column for the thumbnail size `thumbSize`: the size itself for horizontal cells;
    // for vertical ones thumbSize * 0.5625 * 0.5625 * 2.6, at least 100.
    static double columnMinWidth(double thumbSize, GridCellOrientation orientation);
    // As many columns of at least `minWidth` as `available` holds with the spacing between them, each
    // widened to share the width but never beyond 1.35 * minWidth; at least one column.
    static Columns columns(double available, double minWidth);
    // The picture block of a cell of content width `contentWidth`: 16:9 or 9:16.
    static QSizeF pictureSize(double contentWidth, GridCellOrientation orientation);
    // The whole cell of width `cellWidth`: padding, picture, gap, name block of `nameBlockHeight`.
    static QSizeF cellSize(double cellWidth, GridCellOrientation orientation, double nameBlockHeight);
    // The picture block inside the cell rectangle `cell`.
    static QRectF pictureRect(const QRectF& cell, GridCellOrientation orientation);
};

} // namespace quillon::app
