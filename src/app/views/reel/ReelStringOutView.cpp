#include "app/views/reel/ReelStringOutView.h"

#include "app/library/LibraryViewModel.h"
#include "app/shell/Riderazi.h"
#include "app/views/grid/GridCellNameBlock.h"
#include "app/views/grid/GridThumbnailCache.h"

#include <QPainter>

namespace quillon::app {

using Property = LibraryViewModel::Property;

ReelStringOutView::ReelStringOutView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                                     QWidget* parent)
    : QWidget(parent), library_(library), thumbnails_(std::make_unique<GridThumbnailCache>(std::move(thumbnails))) {
    setObjectName(QStringLiteral("reelStringOut"));
    setMinimumHeight(kStripHeight + 2 * kPadding);
    connect(thumbnails_.get(), &GridThumbnailCache::thumbnailReady, this, qOverload<>(&QWidget::update));
    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::reelMap || property == Property::derivativeCacheEpoch) {
            loadPictures();
            update();
        }
        if (property == Property::selection || property == Property::displayNameByAssetID ||
            property == Property::showLoggedNames)
            update();
    });
    loadPictures();
}

ReelStringOutView::~ReelStringOutView() = default;

QRectF ReelStringOutView::strip() const {
    return QRectF(kPadding, kPadding, std::max(0, width() - 2 * kPadding), kStripHeight);
}

std::optional<QRectF> ReelStringOutView::slotRect(const core::AssetID& id) const {
    const core::ReelMap& map = library_.state().reelMap;
    const auto start = map.startOffset(id);
    const auto duration = map.duration(id);
    if (!start || !duration || map.totalDurationMs() <= 0) return std::nullopt;
    const QRectF area = strip();
    const double scale = area.width() / static_cast<double>(map.totalDurationMs());
    return QRectF(area.left() + static_cast<double>(*start) * scale, area.top(),
                  static_cast<double>(*duration) * scale, area.height());
}

void ReelStringOutView::loadPictures() {
    const auto& state = library_.state();
    std::unordered_set<core::AssetID> now;
    for (const auto& entry : state.reelMap.entries()) {
        const auto rect = slotRect(entry.assetID);
        if (!rect || rect->width() < kMinLabelledWidth) continue;
        if (const auto it = state.assetByID.find(entry.assetID); it != state.assetByID.end()) {
            now.insert(entry.assetID);
            if (!state.offlineAssetIDs.contains(entry.assetID))
                thumbnails_->request(it->second, state.derivativeCacheEpoch);
        }
    }
    for (const auto& id : wanted_)
        if (!now.contains(id)) thumbnails_->release(id);
    wanted_ = std::move(now);
}

void ReelStringOutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    loadPictures();
}

void ReelStringOutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& state = library_.state();
    painter.fillRect(strip(), Riderazi::ink0());
    for (const auto& entry : state.reelMap.entries()) {
        const auto rect = slotRect(entry.assetID);
        if (!rect) continue;
        const auto asset = state.assetByID.find(entry.assetID);
        if (rect->width() >= kMinLabelledWidth && asset != state.assetByID.end()) {
            if (const QImage* image = thumbnails_->find(entry.assetID, state.derivativeCacheEpoch)) {
                painter.save();
                painter.setClipRect(*rect);
                const double frameWidth = rect->height() * image->width() / std::max(1, image->height());
                painter.drawImage(QRectF(rect->left(), rect->top(), frameWidth, rect->height()), *image);
                painter.restore();
            }
            const QString name = GridCellNameBlock::of(state, asset->second).name;
            const QRectF label = rect->adjusted(4, 2, -4, 0);
            painter.setPen(Riderazi::cream());
            painter.drawText(QRectF(label.left(), label.bottom() - 18, label.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(name, Qt::ElideRight, static_cast<int>(label.width())));
        }
        // The cut to the next clip.
        painter.setPen(QPen(Riderazi::faint(), 1));
        painter.drawLine(QPointF(rect->right(), rect->top()), QPointF(rect->right(), rect->bottom()));
        if (state.selection == entry.assetID) {
            painter.setPen(QPen(Riderazi::flare(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect->adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace quillon::app
