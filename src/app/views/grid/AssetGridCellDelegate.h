#pragma once

#include "app/views/grid/AssetGridGeometry.h"
#include "app/views/grid/GridCellBadges.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillon::app {

class AssetGridModel;
class GridThumbnailCache;

// Paints one clip's cell of the browse grid: the picture (thumbnail or the kind's placeholder), the
// selection outline, the badges and the name block, all from the library state at paint time.
class AssetGridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    AssetGridCellDelegate(const AssetGridModel& model, const GridThumbnailCache& thumbnails, QObject* parent = nullptr);

    void setCellLayout(double width, GridCellOrientation orientation);
    GridCellOrientation orientation() const { return orientation_; }
    QSize cellSize() const;
    // The cell inside one place of the view's grid (which includes the spacing after it).
    QRectF cellRect(const QRect& gridCell) const;
    // The name block's height: two lines of the name and one of the file name.
    static double nameBlockHeight();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Badge tool tips, as plain text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The badges of the clip in the cell `cell`, each with where it is drawn.
    std::vector<std::pair<QRectF, GridBadge>> badgeLayout(const QRectF& cell, int row) const;
    GridCellBadges badgesFor(int row) const;

private:
    QSizeF badgeSize(const GridBadge& badge) const;
    void paintBadge(QPainter& painter, const QRectF& rect, const GridBadge& badge) const;
    const QPixmap& symbolPixmap(const std::string& symbol, int size) const;

    const AssetGridModel& model_;
    const GridThumbnailCache& thumbnails_;
    double width_ = 180;
    GridCellOrientation orientation_ = GridCellOrientation::horizontal;
    mutable std::map<std::pair<std::string, int>, QPixmap> symbols_;
};

} // namespace quillon::app
