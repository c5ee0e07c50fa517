#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/common/AssetID.h"

#include <QListView>
#include <QPoint>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>

namespace quillon::app {

class AssetGridCellDelegate;
class AssetGridModel;
class GridHoverScrub;
class GridThumbnailCache;
class LibraryViewModel;

// The browse grid: the library's filtered clips as cells in wrapping rows, painted by one delegate
// (no widget per cell). Clicks write the library's selection; the view keeps none of its own. The
// clips in the viewport are the visible ones: they are reported to the library and their thumbnails
// loaded, and clips leaving the viewport are released.
class AssetGridView : public QListView {
    Q_OBJECT

public:
    AssetGridView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                  QWidget* parent = nullptr);
    ~AssetGridView() override;

    AssetGridModel& gridModel() const { return *model_; }
    AssetGridCellDelegate& cellDelegate() const { return *delegate_; }
    GridThumbnailCache& thumbnailCache() const { return *thumbnails_; }
    // The rows in the viewport, first and last; none for an empty grid.
    std::optional<std::pair<int, int>> visibleRows();
    // The hover of the cell under the pointer, if any.
    GridHoverScrub* hover() const { return hover_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void relayout();
    void revealSelection();
    void scheduleVisibleUpdate();
    void updateVisible();
    void reloadPictures();
    void load(int row);
    void click(int row, Qt::KeyboardModifiers modifiers);
    void startDragOut(int row);
    void hoverAt(QPoint point);
    void endHover();

    LibraryViewModel& library_;
    std::unique_ptr<GridThumbnailCache> thumbnails_;
    std::unique_ptr<AssetGridModel> model_;
    std::unique_ptr<AssetGridCellDelegate> delegate_;
    QTimer visibleUpdate_;
    std::unordered_map<core::AssetID, int> visibleRowByID_;
    std::optional<int> pressedRow_;
    QPoint pressPos_;
    bool dragged_ = false;
    std::unique_ptr<GridHoverScrub> hover_;
    int hoverRow_ = -1;
};

} // namespace quillon::app
