#include "app/views/reel/ReelStripDelegate.h"

#include "app/library/LibraryViewModel.h"
#include "app/shell/Riderazi.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "core/reels/ReelLayout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillon::app {

namespace {

// Draws `image` repeated along `strip`, each frame scaled to the strip's height.
void paintFilmstrip(QPainter& painter, const QRectF& strip, const QImage* image) {
    painter.fillRect(strip, Riderazi::ink0());
    if (!image || image->isNull() || image->height() == 0) return;
    const double frameWidth = std::max(8.0, strip.height() * image->width() / image->height());
    painter.save();
    painter.setClipRect(strip);
    for (double x = strip.left(); x < strip.right(); x += frameWidth)
        painter.drawImage(QRectF(x, strip.top(), frameWidth, strip.height()), *image);
    painter.restore();
}

} // namespace

ReelStripDelegate::ReelStripDelegate(const AssetGridModel& model, const GridThumbnailCache& thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails) {}

double ReelStripDelegate::stripHeight() const {
    return std::clamp(model_.library().state().reelScale, core::ReelScale::minRowHeight, core::ReelScale::maxRowHeight);
}

std::int64_t ReelStripDelegate::durationMs(int row) const {
    const auto& state = model_.library().state();
    const core::AssetID& id = model_.asset(row).id();
    if (const auto duration = state.reelMap.duration(id)) return *duration;
    const auto it = state.videoMetadataByAsset.find(id);
    return it == state.videoMetadataByAsset.end() ? 0 : it->second.durationMs;
}

std::optional<std::vector<core::ReelStripSegmentsLayout::Piece>> ReelStripDelegate::pieces(int row) const {
    if (style_ != core::ReelStripStyle::segments) return std::nullopt;
    const auto& rail = model_.library().state().reelRailData.segmentsByAsset;
    const auto it = rail.find(model_.asset(row).id());
    if (it == rail.end()) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& segment : it->second) spans.emplace_back(segment.tInMs, segment.tOutMs);
    return core::ReelStripSegmentsLayout::pieces(durationMs(row), spans);
}

QSize ReelStripDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto split = pieces(index.row());
    const double strips = split ? core::ReelStripSegmentsLayout::totalHeight(static_cast<std::int64_t>(split->size()),
                                                                             stripHeight(), kPieceGap)
                                : stripHeight();
    return {rowWidth_, kNameHeight + static_cast<int>(std::ceil(strips)) + kRowSpacing};
}

void ReelStripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const auto& state = model_.library().state();
    const core::MediaAsset& asset = model_.asset(row);
    const QRectF rect = QRectF(option.rect).adjusted(0, 0, 0, -kRowSpacing);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const bool selected = state.selectedAssets.contains(asset.id()) || state.selection == asset.id();
    painter->setPen(selected ? Riderazi::flare() : Riderazi::cream());
    const QRectF nameRect(rect.left() + 2, rect.top(), rect.width() - 4, kNameHeight);
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                        static_cast<int>(nameRect.width())));

    const QImage* image = thumbnails_.find(asset.id(), state.derivativeCacheEpoch);
    const double height = stripHeight();
    const double top = rect.top() + kNameHeight;
    if (const auto split = pieces(row)) {
        for (std::size_t i = 0; i < split->size(); ++i) {
            const QRectF strip(rect.left(), top + static_cast<double>(i) * (height + kPieceGap), rect.width(), height);
            paintFilmstrip(*painter, strip, image);
            if (!(*split)[i].isSegment()) {
                painter->fillRect(strip, QColor(0, 0, 0, 140)); // the stretch between two segments
                continue;
            }
            painter->setPen(QPen(Riderazi::teal3(), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(strip.adjusted(1, 1, -1, -1));
        }
    } else {
        paintFilmstrip(*painter, QRectF(rect.left(), top, rect.width(), height), image);
    }
    if (selected) {
        painter->setPen(QPen(Riderazi::flare(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, kNameHeight + 1, -1, -1));
    }
    painter->restore();
}

} // namespace quillon::app
