#include "app/views/grid/AssetGridView.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPrecacheDemand.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/shell/DragProvider.h"
#include "app/views/grid/AssetGridCellDelegate.h"
#include "app/views/grid/AssetGridGeometry.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/GridHoverScrub.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "app/views/menus/AssetContextMenu.h"
#include "core/library/DragDropSelectionPolicy.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace quillon::app {

namespace {

using G = AssetGridGeometry;

bool isPicture(core::MediaKind kind) {
    return kind == core::MediaKind::video || kind == core::MediaKind::image || kind == core::MediaKind::rawImage;
}

} // namespace

AssetGridView::AssetGridView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                             QWidget* parent)
    : QListView(parent), library_(library),
      thumbnails_(std::make_unique<GridThumbnailCache>(std::move(thumbnails))),
      model_(std::make_unique<AssetGridModel>(library)),
      delegate_(std::make_unique<AssetGridCellDelegate>(*model_, *thumbnails_)) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setSpacing(0);
    setViewportMargins(G::kPadding, G::kPadding, G::kPadding, G::kPadding);
    setItemDelegate(delegate_.get());
    setModel(model_.get());

    visibleUpdate_.setSingleShot(true);
    visibleUpdate_.setInterval(0);
    connect(&visibleUpdate_, &QTimer::timeout, this, &AssetGridView::updateVisible);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, [this] {
        endHover();
        scheduleVisibleUpdate();
    });
    connect(model_.get(), &AssetGridModel::layoutInputsChanged, this, &AssetGridView::relayout);
    connect(model_.get(), &AssetGridModel::picturesInvalidated, this, &AssetGridView::reloadPictures);
    connect(model_.get(), &AssetGridModel::revealRequested, this, &AssetGridView::revealSelection);
    connect(thumbnails_.get(), &GridThumbnailCache::thumbnailReady, this, [this](const core::AssetID& id) {
        if (const auto it = visibleRowByID_.find(id); it != visibleRowByID_.end())
            viewport()->update(visualRect(model_->index(it->second)));
    });
    relayout();
}

AssetGridView::~AssetGridView() {
    endHover();
    // Clips still on screen are no longer shown once the grid goes.
    for (const auto& [id, row] : visibleRowByID_)
        library_.precacheDemand().markAssetNotVisible(id);
    setModel(nullptr);
}

void AssetGridView::relayout() {
    const auto& state = library_.state();
    const auto orientation = state.gridOrientationMode == core::GridOrientationMode::vertical
                                 ? GridCellOrientation::vertical
                                 : GridCellOrientation::horizontal;
    const double minWidth = G::columnMinWidth(state.gridThumbSize, orientation);
    const double available = std::max(1, viewport()->width());
    const auto columns = G::columns(available, minWidth);
    delegate_->setCellLayout(std::floor(columns.width), orientation);
    const int place = static_cast<int>(std::floor((available + G::kSpacing) / columns.count));
    const QSize cell = delegate_->cellSize();
    setGridSize(QSize(std::max(place, cell.width() + static_cast<int>(G::kSpacing)),
                      cell.height() + static_cast<int>(G::kSpacing)));
    scheduleVisibleUpdate();
}

void AssetGridView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    library_.selection().revealSelection();
}

void AssetGridView::revealSelection() {
    const auto& selection = library_.state().selection;
    if (!selection) return;
    if (const auto row = model_->rowOf(*selection)) scrollTo(model_->index(*row), QAbstractItemView::PositionAtCenter);
}

void AssetGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    relayout();
}

void AssetGridView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    scheduleVisibleUpdate();
}

void AssetGridView::scheduleVisibleUpdate() { visibleUpdate_.start(); }

std::optional<std::pair<int, int>> AssetGridView::visibleRows() {
    executeDelayedItemsLayout();
    const int rows = model_->rowCount();
    if (rows == 0) return std::nullopt;
    const int height = viewport()->height();
    // Rows are laid out in order, so the first row ending below the top and the first starting below
    // the bottom bound the viewport's rows.
    const auto firstWhere = [&](auto&& predicate) {
        int lo = 0, hi = rows;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (predicate(visualRect(model_->index(mid)))) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    };
    const int first = firstWhere([](const QRect& r) { return r.bottom() >= 0; });
    const int end = firstWhere([&](const QRect& r) { return r.top() >= height; });
    if (first >= end) return std::nullopt;
    return std::pair{first, end - 1};
}

void AssetGridView::updateVisible() {
    std::unordered_map<core::AssetID, int> now;
    if (const auto range = visibleRows())
        for (int row = range->first; row <= range->second; ++row)
            now.emplace(model_->asset(row).id(), row);
    for (const auto& [id, row] : visibleRowByID_) {
        if (now.contains(id)) continue;
        library_.precacheDemand().markAssetNotVisible(id);
        thumbnails_->release(id);
    }
    auto before = std::move(visibleRowByID_);
    visibleRowByID_ = std::move(now);
    for (const auto& [id, row] : visibleRowByID_) {
        if (before.contains(id)) continue;
        library_.precacheDemand().markAssetVisible(id);
        load(row);
    }
}

void AssetGridView::load(int row) {
    const core::MediaAsset& asset = model_->asset(row);
    const auto& state = library_.state();
    // An offline clip shows only what the cache already holds.
    if (!isPicture(asset.kind()) || state.offlineAssetIDs.contains(asset.id())) return;
    thumbnails_->request(asset, state.derivativeCacheEpoch);
}

void AssetGridView::reloadPictures() {
    for (const auto& [id, row] : visibleRowByID_)
        load(row);
    viewport()->update();
}

void AssetGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressedRow_ = index.row();
    pressPos_ = event->position().toPoint();
    dragged_ = false;
}

void AssetGridView::mouseMoveEvent(QMouseEvent* event) {
    if (pressedRow_ && !dragged_ && event->buttons().testFlag(Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragged_ = true;
        startDragOut(*pressedRow_);
        return;
    }
    if (event->buttons() == Qt::NoButton) hoverAt(event->position().toPoint());
    QListView::mouseMoveEvent(event);
}

bool AssetGridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) endHover();
    return QListView::viewportEvent(event);
}

void AssetGridView::hoverAt(QPoint point) {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        endHover();
        return;
    }
    const QRect cell = visualRect(index);
    const QRectF picture = G::pictureRect(QRectF(cell), delegate_->orientation());
    if (!picture.contains(point)) {
        endHover();
        return;
    }
    if (index.row() != hoverRow_) {
        endHover();
        const core::MediaAsset& asset = model_->asset(index.row());
        GridHoverScrub::Hooks hooks;
        hooks.isOffline = [this](const core::AssetID& id) { return library_.state().offlineAssetIDs.contains(id); };
        hover_ = std::make_unique<GridHoverScrub>(asset.id(), asset.kind(), std::nullopt, std::move(hooks));
        hoverRow_ = index.row();
        connect(hover_.get(), &GridHoverScrub::changed, this,
                [this, row = hoverRow_] { viewport()->update(visualRect(model_->index(row))); });
    }
    hover_->setThumbnailLoaded(thumbnails_->find(model_->asset(hoverRow_).id(), library_.state().derivativeCacheEpoch) !=
                               nullptr);
    hover_->move(point - picture.topLeft(), picture.size());
}

void AssetGridView::endHover() {
    if (!hover_) return;
    hover_->leave();
    hover_.reset();
    hoverRow_ = -1;
}

void AssetGridView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    QMenu* menu = AssetContextMenu::build(model_->asset(index.row()), library_, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void AssetGridView::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = std::exchange(pressedRow_, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || dragged_) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == *pressed) click(*pressed, event->modifiers());
}

void AssetGridView::click(int row, Qt::KeyboardModifiers modifiers) {
    const core::AssetID id = model_->asset(row).id();
    auto& selection = library_.selection();
    if (modifiers.testFlag(Qt::ControlModifier)) {
        selection.withStickyReason(SelectionWriteReason::click, [&] { selection.toggleSelect(id); });
        return;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        selection.withStickyReason(SelectionWriteReason::click, [&] { selection.rangeSelect(id); });
        return;
    }
    // No filmstrip is shown yet, so there is no hovered frame.
    const auto fraction = selection.gridClickFraction(std::nullopt, 0);
    if (library_.state().selection == id) return;
    library_.mutableState().pendingSeekFraction = fraction;
    selection.select(id, SelectionWriteReason::click);
}

void AssetGridView::startDragOut(int row) {
    const auto& state = library_.state();
    const std::vector<core::AssetID> order = library_.selection().filteredAssetIDs();
    std::vector<std::filesystem::path> urls;
    for (const auto& id : core::DragDropSelectionPolicy::dragOutBatch(
             model_->asset(row).id(), state.selectedAssets, std::span<const core::AssetID>(order)))
        if (const auto it = state.assetByID.find(id); it != state.assetByID.end()) urls.push_back(it->second.url());
    if (urls.empty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragProvider::pasteboardItems(urls).release());
    drag->exec(Qt::CopyAction);
}

} // namespace quillon::app
