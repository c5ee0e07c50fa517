#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/reels/ReelLayout.h"

#include <QSplitter>

#include <memory>

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

class LibraryViewModel;
class ReelBody;

// Reel mode's three columns: the sidebar, the content column (filter chips over the filter panel and the
// reel body) and the preview pane. Its column widths apply when it is built; the window builds a new one
// to apply them again.
class ReelModeView : public QSplitter {
    Q_OBJECT

public:
    ReelModeView(LibraryViewModel& library, core::UserDefaults& defaults, std::shared_ptr<const ThumbnailSource> thumbnails,
                 bool showFilters, QWidget* parent = nullptr);

    ReelBody& body() const { return *body_; }
    QWidget& contentColumn() const { return *contentColumn_; }
    // The preview pane auto-advances through the reel exactly in the String-Out layout.
    bool reelAutoAdvanceActive() const;
    void setShowFilters(bool show);

signals:
    void reelLayoutChanged(core::ReelLayout layout);
    // The content column's width, when first laid out and whenever it changes.
    void contentWidthChanged(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyContentMinimum();

    bool showFilters_ = false;
    bool widthsApplied_ = false;
    QWidget* contentColumn_ = nullptr;
    QWidget* filterPanelSlot_ = nullptr;
    QWidget* filterPanelDivider_ = nullptr;
    ReelBody* body_ = nullptr;
};

} // namespace quillon::app
