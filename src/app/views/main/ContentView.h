#pragma once

#include "app/views/grid/ThumbnailSource.h"
#include "core/library/AppMode.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

class QButtonGroup;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace quillon::app {

class LibraryViewModel;
class MainWindowBanners;
class MainWindowNotices;
class MainWindowSheets;
class QuillonAppDelegate;
class ReelModeView;

// The main window's content: the mode switcher and the page of the current mode (the three-column
// browse view, or the page of another mode), with the banners and notices over it. It takes the modes
// other parts request through the library model's requestedTab. Main thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(LibraryViewModel& library, QWidget* parent = nullptr);
    ~ContentView() override;

    core::AppMode mode() const { return mode_; }
    // Shows `mode`; a change journals "tab <old> → <new>" and builds a fresh page for a mode other than
    // the browser.
    void setMode(core::AppMode mode);

    bool showFilters() const { return showFilters_; }
    void setShowFilters(bool show);
    // The content column's width once it has been laid out.
    std::optional<int> browserContentWidth() const { return browserContentWidth_; }
    // Grows by one each time the browse columns are set back to their widths.
    int browserSplitResetToken() const { return browserSplitResetToken_; }

    std::optional<QString> learnedToast() const;
    void setLearnedToast(std::optional<QString> text);

    // Reel mode's split view while reel mode is shown; null otherwise.
    ReelModeView* reelModeView() const { return reelPage_; }
    // Grows by one each time the reel split view is rebuilt so that its widths apply again.
    int reelSplitResetToken() const { return reelSplitResetToken_; }
    // The reel content column's width once it has been laid out.
    std::optional<double> reelContentWidth() const { return reelContentWidth_; }
    // Where the clip pictures of the window's views come from; one made from poster frames until set.
    void setThumbnailSource(std::shared_ptr<const ThumbnailSource> thumbnails);

    // Where the browse grid goes (the browser's content column, under the filter chips).
    QStackedWidget* browseGridSlot() const { return browseGridSlot_; }
    MainWindowBanners& banners() { return *banners_; }
    MainWindowNotices& notices() { return *notices_; }
    // The confirmations, prompts and sheets presented on the window.
    MainWindowSheets& sheets() { return *sheets_; }

    // Hands the delegate the quit hooks: the snapshot of running work for the quit guard, and the final
    // flush (pending project writes). Replaces earlier hooks.
    void installQuitHooks(QuillonAppDelegate& delegate);
    // The final flush: every pending project write written. Off the main thread; returns early once
    // `stop` fires.
    static void flushBeforeQuit(LibraryViewModel& library, std::stop_token stop);

    // The mode switcher's label and symbol of a mode.
    static QString label(core::AppMode mode);
    static std::string_view symbol(core::AppMode mode);

    // The browse columns' widths: minimum, ideal and maximum (0: none).
    struct ColumnWidths {
        int minimum, ideal, maximum;
    };
    static constexpr ColumnWidths kSidebarWidths{220, 260, 600};
    static constexpr ColumnWidths kContentWidths{360, 540, 0};
    static constexpr ColumnWidths kContentWidthsWithFilters{620, 800, 0};
    static constexpr ColumnWidths kDetailWidths{280, 380, 0};

signals:
    void modeChanged(core::AppMode from, core::AppMode to);
    // A single window is to be opened by its scene identifier.
    void openWindowRequested(const QString& windowID);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildBrowserPage();
    QWidget* buildModePage(core::AppMode mode);
    // Reel mode's split view, built afresh (the reset token counts each build).
    void rebuildReelPage();
    void showModePage(QWidget* page);
    void applyBrowserWidths();
    void takeRequestedTab();
    void runOnboardingCheck();
    void layoutOverlays();

    LibraryViewModel& library_;
    core::AppMode mode_ = core::AppMode::browser;
    bool showFilters_ = false;
    int browserSplitResetToken_ = 0;
    std::optional<int> browserContentWidth_;
    int reelSplitResetToken_ = 0;
    std::optional<double> reelContentWidth_;
    std::shared_ptr<const ThumbnailSource> thumbnails_;

    QButtonGroup* modeButtons_ = nullptr;
    QToolButton* filterToggle_ = nullptr;
    QToolButton* paletteButton_ = nullptr;
    QStackedWidget* modeStack_ = nullptr;
    QWidget* browserPage_ = nullptr;
    QWidget* modePage_ = nullptr;
    ReelModeView* reelPage_ = nullptr;
    QSplitter* browserSplit_ = nullptr;
    QWidget* contentColumn_ = nullptr;
    QWidget* filterPanelSlot_ = nullptr;
    QWidget* filterPanelDivider_ = nullptr;
    QStackedWidget* browseGridSlot_ = nullptr;
    MainWindowBanners* banners_ = nullptr;
    MainWindowNotices* notices_ = nullptr;
    MainWindowSheets* sheets_ = nullptr;
};

} // namespace quillon::app
