#pragma once

#include "core/reels/ReelStripSegmentsLayout.h"

#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace quillon::app {

class AssetGridModel;
class GridThumbnailCache;

// Paints one clip's row of the reel's Strips layout: its name over its filmstrip row, the clip's
// picture repeated along the row as far as the thumbnail cache holds it. In the segments style the row
// is broken at the clip's segment marks and the pieces are stacked.
class ReelStripDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kNameHeight = 18;
    static constexpr int kRowSpacing = 4;
    static constexpr int kPieceGap = 4;

    ReelStripDelegate(const AssetGridModel& model, const GridThumbnailCache& thumbnails, QObject* parent = nullptr);

    void setStripStyle(core::ReelStripStyle style) { style_ = style; }
    core::ReelStripStyle stripStyle() const { return style_; }
    void setRowWidth(int width) { rowWidth_ = width; }
    // The strip's height: the reel scale within the reel's row heights.
    double stripHeight() const;
    // The pieces the row is drawn in; absent for one continuous strip.
    std::optional<std::vector<core::ReelStripSegmentsLayout::Piece>> pieces(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::int64_t durationMs(int row) const;

    const AssetGridModel& model_;
    const GridThumbnailCache& thumbnails_;
    core::ReelStripStyle style_ = core::ReelStripStyle::continuous;
    int rowWidth_ = 600;
};

} // namespace quillon::app
