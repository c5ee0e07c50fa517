#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/common/AssetID.h"

#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_set>

namespace quillon::app {

class GridThumbnailCache;
class LibraryViewModel;

// The reel's String-Out layout: every clip of the reel on one timeline strip, end to end in capture
// order, each taking the width its duration gives it, its picture as far as the thumbnail cache holds
// it and its name where it fits. Reads the reel map of the library.
class ReelStringOutView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 12;
    static constexpr int kStripHeight = 90;
    // Clips narrower than this get no picture or name.
    static constexpr double kMinLabelledWidth = 24;

    ReelStringOutView(LibraryViewModel& library, std::shared_ptr<const ThumbnailSource> thumbnails,
                      QWidget* parent = nullptr);
    ~ReelStringOutView() override;

    // Where the clip lies on the strip; absent for a clip not on the reel.
    std::optional<QRectF> slotRect(const core::AssetID& id) const;
    GridThumbnailCache& thumbnailCache() const { return *thumbnails_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF strip() const;
    void loadPictures();

    LibraryViewModel& library_;
    std::unique_ptr<GridThumbnailCache> thumbnails_;
    std::unordered_set<core::AssetID> wanted_;
};

} // namespace quillon::app
