#pragma once

#include "core/reels/ReelLayout.h"
#include "core/reels/ReelStripSegmentsLayout.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

class LibraryViewModel;

// The bar above the reel: its clip count, the String-Out export, the layout switch and the segments
// toggle. The layout and strip style are kept in the user defaults and read leniently.
class ReelLayoutHeader : public QWidget {
    Q_OBJECT

public:
    ReelLayoutHeader(LibraryViewModel& library, core::UserDefaults& defaults, QWidget* parent = nullptr);

    core::ReelLayout reelLayout() const;
    core::ReelStripStyle stripStyle() const;
    // Whether the reel holds no clip; the export is disabled while it is empty.
    void setReelMapEmpty(bool empty);
    // Whether an export can run here at all; without one the button stays disabled.
    void setExportAvailable(bool available);

signals:
    // The stored layout changed; the reel's split view is rebuilt.
    void reelLayoutChanged(core::ReelLayout layout);
    void stripStyleChanged(core::ReelStripStyle style);
    // "Export Reel as FCPXML…" was chosen.
    void exportRequested();

private:
    void refresh();
    void store(core::ReelLayout layout);

    LibraryViewModel& library_;
    core::UserDefaults& defaults_;
    QLabel* count_ = nullptr;
    QPushButton* export_ = nullptr;
    QToolButton* strips_ = nullptr;
    QToolButton* stringOut_ = nullptr;
    QToolButton* segments_ = nullptr;
    bool reelMapEmpty_ = true;
    bool exportAvailable_ = true;
};

} // namespace quillon::app
