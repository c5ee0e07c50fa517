#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/reels/ReelLayout.h"

#include <QWidget>

#include <memory>

class QStackedWidget;

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

class BrowseStateView;
class LibraryViewModel;
class ReelLayoutHeader;
class ReelStringOutView;
class ReelStripsView;

// The reel's body: its header bar, a divider, and the stored layout's view of the filtered clips (the
// strips or the string-out), or the scanning indicator while a folder loads, or the empty state. While
// on screen it keeps the reel data fresh for the reel-data key.
class ReelBody : public QWidget {
    Q_OBJECT

public:
    enum class Page { loading, clips, empty };

    ReelBody(LibraryViewModel& library, core::UserDefaults& defaults, std::shared_ptr<const ThumbnailSource> thumbnails,
             QWidget* parent = nullptr);

    ReelLayoutHeader& header() const { return *header_; }
    core::ReelLayout reelLayout() const { return layout_; }
    Page page() const;
    // The layout's view: one of them, the other null.
    ReelStripsView* strips() const { return strips_; }
    ReelStringOutView* stringOut() const { return stringOut_; }

signals:
    // The stored layout changed; the split view that holds the body is rebuilt.
    void reelLayoutChanged(core::ReelLayout layout);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void keepReelDataFresh();

    LibraryViewModel& library_;
    core::ReelLayout layout_;
    ReelLayoutHeader* header_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    BrowseStateView* loading_ = nullptr;
    BrowseStateView* empty_ = nullptr;
    ReelStripsView* strips_ = nullptr;
    ReelStringOutView* stringOut_ = nullptr;
};

} // namespace quillon::app
