#include "app/views/reel/ReelStripsView.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/shell/Riderazi.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "app/views/reel/ReelStripDelegate.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace quillon::app {

using Property = LibraryViewModel::Property;

ReelStripsView::ReelStripsView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                               core::ReelStripStyle style, QWidget* parent)
    : QListView(parent), library_(library),
      thumbnails_(std::make_unique<GridThumbnailCache>(std::move(thumbnails))),
      model_(std::make_unique<AssetGridModel>(library)),
      delegate_(std::make_unique<ReelStripDelegate>(*model_, *thumbnails_)) {
    setObjectName(QStringLiteral("reelStrips"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(kPadding, kPadding, kPadding, kPadding);
    setFrameShape(QFrame::NoFrame);
    QPalette dark = palette();
    dark.setColor(QPalette::Base, Riderazi::ink1());
    setPalette(dark);
    delegate_->setStripStyle(style);
    setUniformItemSizes(style == core::ReelStripStyle::continuous);
    setItemDelegate(delegate_.get());
    setModel(model_.get());

    scroll_ = new QPropertyAnimation(verticalScrollBar(), "value", this);
    scroll_->setDuration(180);
    scroll_->setEasingCurve(QEasingCurve::InOutQuad);

    visibleUpdate_.setSingleShot(true);
    visibleUpdate_.setInterval(0);
    connect(&visibleUpdate_, &QTimer::timeout, this, &ReelStripsView::updateVisible);
    connect(model_.get(), &QAbstractItemModel::modelReset, &visibleUpdate_, qOverload<>(&QTimer::start));
    connect(model_.get(), &AssetGridModel::picturesInvalidated, this, [this] {
        visible_.clear();
        updateVisible();
    });
    connect(model_.get(), &AssetGridModel::revealRequested, this, &ReelStripsView::revealSelection);
    connect(thumbnails_.get(), &GridThumbnailCache::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        // Row heights follow the scale and, in the segments style, the clips' segments.
        if (property == Property::reelScale ||
            (property == Property::reelRailData && delegate_->stripStyle() == core::ReelStripStyle::segments))
            setStripStyle(delegate_->stripStyle());
        if (property == Property::reelMap) viewport()->update();
    });
}

ReelStripsView::~ReelStripsView() { setModel(nullptr); }

void ReelStripsView::setStripStyle(core::ReelStripStyle style) {
    delegate_->setStripStyle(style);
    setUniformItemSizes(style == core::ReelStripStyle::continuous);
    // A reset drops every laid-out row; the rows are made again with the new style.
    reset();
    doItemsLayout();
    visibleUpdate_.start();
}

void ReelStripsView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    library_.selection().revealSelection();
}

void ReelStripsView::resizeEvent(QResizeEvent* event) {
    delegate_->setRowWidth(viewport()->width());
    QListView::resizeEvent(event);
    doItemsLayout();
    visibleUpdate_.start();
}

void ReelStripsView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    visibleUpdate_.start();
}

void ReelStripsView::revealSelection() {
    const auto& selection = library_.state().selection;
    if (!selection) return;
    const auto row = model_->rowOf(*selection);
    if (!row) return;
    scroll_->stop();
    QScrollBar* bar = verticalScrollBar();
    const int from = bar->value();
    scrollTo(model_->index(*row), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    if (to == from) return;
    bar->setValue(from);
    scroll_->setStartValue(from);
    scroll_->setEndValue(to);
    scroll_->start();
}

void ReelStripsView::updateVisible() {
    std::unordered_set<core::AssetID> now;
    const int rows = model_->rowCount();
    const QModelIndex first = indexAt(QPoint(1, 0));
    if (rows > 0) {
        const int start = first.isValid() ? first.row() : 0;
        const int height = viewport()->height();
        for (int row = start; row < rows; ++row) {
            if (visualRect(model_->index(row)).top() >= height) break;
            now.insert(model_->asset(row).id());
        }
    }
    for (const auto& id : visible_)
        if (!now.contains(id)) thumbnails_->release(id);
    const auto& state = library_.state();
    for (const auto& id : now) {
        if (visible_.contains(id) || state.offlineAssetIDs.contains(id)) continue;
        if (const auto it = state.assetByID.find(id); it != state.assetByID.end())
            thumbnails_->request(it->second, state.derivativeCacheEpoch);
    }
    visible_ = std::move(now);
}

} // namespace quillon::app
