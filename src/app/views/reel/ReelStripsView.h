#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/common/AssetID.h"
#include "core/reels/ReelStripSegmentsLayout.h"

#include <QListView>
#include <QTimer>

#include <memory>
#include <unordered_set>

class QPropertyAnimation;

namespace quillon::app {

class AssetGridModel;
class GridThumbnailCache;
class LibraryViewModel;
class ReelStripDelegate;

// The reel's Strips layout: one row per filtered clip, top to bottom, painted by one delegate (no
// widget per row). The rows in the viewport load their pictures. When the library asks for the primary
// clip to be shown, its row scrolls to the centre; coming on screen asks for that.
class ReelStripsView : public QListView {
    Q_OBJECT

public:
    static constexpr int kPadding = 12;

    ReelStripsView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                   core::ReelStripStyle style, QWidget* parent = nullptr);
    ~ReelStripsView() override;

    AssetGridModel& rows() const { return *model_; }
    ReelStripDelegate& stripDelegate() const { return *delegate_; }
    GridThumbnailCache& thumbnailCache() const { return *thumbnails_; }
    // Every row is made again in the new style.
    void setStripStyle(core::ReelStripStyle style);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void revealSelection();
    void updateVisible();

    LibraryViewModel& library_;
    std::unique_ptr<GridThumbnailCache> thumbnails_;
    std::unique_ptr<AssetGridModel> model_;
    std::unique_ptr<ReelStripDelegate> delegate_;
    QPropertyAnimation* scroll_ = nullptr;
    QTimer visibleUpdate_;
    std::unordered_set<core::AssetID> visible_;
};

} // namespace quillon::app
