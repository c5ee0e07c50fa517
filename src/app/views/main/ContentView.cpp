#include "app/views/main/ContentView.h"

#include "core/common/Log.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/RideraziGlassPanel.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/grid/PosterFrameThumbnailSource.h"
#include "app/views/main/MainWindowBanners.h"
#include "app/views/main/MainWindowNotices.h"
#include "app/views/main/MainWindowSheets.h"
#include "app/views/main/PalettePickerMenu.h"
#include "app/views/main/NoticeCard.h"
#include "app/views/reel/ReelModeView.h"
#include "app/views/reel/ReelSplitPolicy.h"
#include "core/platform/UserDefaults.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <string>
#include <thread>

namespace quillon::app {

namespace {

using core::AppMode;
using Property = LibraryViewModel::Property;

constexpr std::string_view kProVideoFormatsDeclinedKey = "Quillon.proVideoFormatsDeclined";
// Top margin of the banners and notices; also the palette-switch notice's trailing margin.
constexpr int kOverlayMargin = 12;

QWidget* slot(const char* objectName, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

} // namespace

ContentView::ContentView(LibraryViewModel& library, QWidget* parent)
    : QWidget(parent), library_(library), thumbnails_(std::make_shared<PosterFrameThumbnailSource>()) {
    setObjectName(QStringLiteral("contentView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());

    modeStack_ = new QStackedWidget(this);
    modeStack_->setObjectName(QStringLiteral("modeStack"));
    browserPage_ = buildBrowserPage();
    modeStack_->addWidget(browserPage_);
    column->addWidget(modeStack_, 1);

    // Later cards draw over earlier ones: the banners, then the notices.
    banners_ = new MainWindowBanners(library_, this);
    notices_ = new MainWindowNotices(library_, this);
    connect(banners_, &MainWindowBanners::layoutNeeded, this, &ContentView::layoutOverlays);
    connect(notices_, &MainWindowNotices::layoutNeeded, this, &ContentView::layoutOverlays);
    sheets_ = new MainWindowSheets(library_, *notices_, this);

    // A hidden way to the ingest surface.
    auto* toIngest = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), this);
    toIngest->setObjectName(QStringLiteral("ingestShortcut"));
    connect(toIngest, &QShortcut::activated, this, [this] { setMode(AppMode::ingest); });

    connect(&library_, &LibraryViewModel::changed, this, [this](Property property) {
        if (property == Property::requestedTab) takeRequestedTab();
        if (property == Property::onboardingWantsProVideoCheck) runOnboardingCheck();
    });
}

ContentView::~ContentView() = default;

QString ContentView::label(AppMode mode) {
    switch (mode) {
    case AppMode::browser: return QStringLiteral("Browse");
    case AppMode::reel: return QStringLiteral("Reel");
    case AppMode::rename: return QStringLiteral("Log & Rename");
    case AppMode::ingest: return QStringLiteral("Ingest");
    case AppMode::duplicates: return QStringLiteral("Duplicates");
    }
    return {};
}

std::string_view ContentView::symbol(AppMode mode) {
    switch (mode) {
    case AppMode::browser: return "rectangle.grid.2x2";
    case AppMode::reel: return "film.stack";
    case AppMode::rename: return "list.bullet.rectangle.portrait";
    case AppMode::ingest: return "sdcard.fill";
    case AppMode::duplicates: return "square.on.square.dashed";
    }
    return {};
}

QWidget* ContentView::buildToolbar() {
    auto* bar = slot("mainToolbar", this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    auto* switcher = slot("modeSwitcher", bar);
    switcher->setToolTip(QStringLiteral("Switch between the vault browser and the file-manager / ingest surface"));
    auto* segments = new QHBoxLayout(switcher);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    modeButtons_ = new QButtonGroup(this);
    modeButtons_->setExclusive(true);
    for (const AppMode mode : core::allAppModes) {
        auto* button = new QToolButton(switcher);
        button->setObjectName(QStringLiteral("mode_") + QString::fromLatin1(core::toString(mode)));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // "&" is literal in a label.
        button->setText(label(mode).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setIcon(SymbolIcons::icon(symbol(mode)));
        button->setChecked(mode == mode_);
        modeButtons_->addButton(button, static_cast<int>(mode));
        segments->addWidget(button);
    }
    connect(modeButtons_, &QButtonGroup::idClicked, this, [this](int id) { setMode(static_cast<AppMode>(id)); });
    row->addWidget(switcher);

    filterToggle_ = new QToolButton(bar);
    filterToggle_->setObjectName(QStringLiteral("filterToggleToolbarSlot"));
    filterToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    filterToggle_->setText(QStringLiteral("Filters"));
    filterToggle_->setIcon(SymbolIcons::icon("line.3.horizontal.decrease.circle"));
    filterToggle_->setToolTip(QString::fromUtf8("Show or hide the faceted filter panel (Ctrl+Alt+F \u2014 View menu)"));
    connect(filterToggle_, &QToolButton::clicked, this, [this] { setShowFilters(!showFilters_); });
    row->addWidget(filterToggle_);
    row->addStretch(1);

    // The palette picker: browser, reel and rename modes.
    paletteButton_ = new QToolButton(bar);
    paletteButton_->setObjectName(QStringLiteral("paletteSlot"));
    paletteButton_->setPopupMode(QToolButton::InstantPopup);
    paletteButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* picker = new PalettePickerMenu(library_, paletteButton_);
    paletteButton_->setMenu(picker);
    const auto showTitle = [this, picker] { paletteButton_->setText(picker->title()); }; // already escaped
    showTitle();
    connect(picker, &QMenu::aboutToShow, this, showTitle);
    connect(&library_, &LibraryViewModel::changed, paletteButton_, [showTitle](LibraryViewModel::Property p) {
        if (p == LibraryViewModel::Property::activeLogProfileID || p == LibraryViewModel::Property::profilesRevision)
            showTitle();
    });
    connect(picker, &PalettePickerMenu::learnRequested, this, [this](const QString& name) { sheets_->promptLearn(name); });
    connect(picker, &PalettePickerMenu::openWindowRequested, this, &ContentView::openWindowRequested);
    row->addWidget(paletteButton_);
    return bar;
}

QWidget* ContentView::buildBrowserPage() {
    browserSplit_ = new QSplitter(Qt::Horizontal);
    browserSplit_->setObjectName(QStringLiteral("browserSplit"));
    browserSplit_->setChildrenCollapsible(false);

    auto* sidebar = slot("sidebarSlot", browserSplit_);
    sidebar->setMinimumWidth(kSidebarWidths.minimum);
    sidebar->setMaximumWidth(kSidebarWidths.maximum);

    contentColumn_ = slot("contentColumn", browserSplit_);
    contentColumn_->installEventFilter(this);
    auto* stack = new QVBoxLayout(contentColumn_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(slot("filterChipBarSlot", contentColumn_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    filterPanelSlot_ = slot("filterPanelSlot", contentColumn_);
    auto* divider = new QFrame(contentColumn_);
    divider->setObjectName(QStringLiteral("filterPanelDivider"));
    divider->setFrameShape(QFrame::VLine);
    filterPanelDivider_ = divider;
    browseGridSlot_ = new QStackedWidget(contentColumn_);
    browseGridSlot_->setObjectName(QStringLiteral("browseGridSlot"));
    row->addWidget(filterPanelSlot_);
    row->addWidget(filterPanelDivider_);
    row->addWidget(browseGridSlot_, 1);
    stack->addLayout(row, 1);
    filterPanelSlot_->hide();
    filterPanelDivider_->hide();

    auto* detail = new RideraziGlassPanel(browserSplit_);
    detail->setObjectName(QStringLiteral("detailPaneSlot"));
    detail->setMinimumWidth(kDetailWidths.minimum);

    browserSplit_->addWidget(sidebar);
    browserSplit_->addWidget(contentColumn_);
    browserSplit_->addWidget(detail);
    browserSplit_->setStretchFactor(0, 0);
    browserSplit_->setStretchFactor(1, 1);
    browserSplit_->setStretchFactor(2, 0);
    applyBrowserWidths();
    return browserSplit_;
}

QWidget* ContentView::buildModePage(AppMode mode) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("modePage_") + QString::fromLatin1(core::toString(mode)));
    auto* layout = new QVBoxLayout(page);
    auto* title = NoticeCard::plainLabel(label(mode), page);
    title->setObjectName(QStringLiteral("modeTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 1);
    return page;
}

void ContentView::showModePage(QWidget* page) {
    if (modePage_) {
        modeStack_->removeWidget(modePage_);
        modePage_->deleteLater();
    }
    modePage_ = page;
    reelPage_ = qobject_cast<ReelModeView*>(page);
    if (!page) {
        modeStack_->setCurrentWidget(browserPage_);
        return;
    }
    modeStack_->addWidget(page);
    modeStack_->setCurrentWidget(page);
}

void ContentView::rebuildReelPage() {
    ++reelSplitResetToken_;
    auto* page = new ReelModeView(library_, library_.services().defaults, thumbnails_, showFilters_);
    connect(page, &ReelModeView::reelLayoutChanged, this, [this] {
        // Queued: the header that reported the switch belongs to the page being replaced.
        QMetaObject::invokeMethod(this, [this] { if (mode_ == AppMode::reel) rebuildReelPage(); }, Qt::QueuedConnection);
    });
    connect(page, &ReelModeView::contentWidthChanged, this, [this](double width) { reelContentWidth_ = width; });
    showModePage(page);
}

void ContentView::setThumbnailSource(std::shared_ptr<const ThumbnailSource> thumbnails) {
    thumbnails_ = std::move(thumbnails);
}

void ContentView::applyBrowserWidths() {
    const ColumnWidths content = showFilters_ ? kContentWidthsWithFilters : kContentWidths;
    contentColumn_->setMinimumWidth(content.minimum);
    browserSplit_->setSizes({kSidebarWidths.ideal, content.ideal, kDetailWidths.ideal});
}

void ContentView::setMode(AppMode mode) {
    if (mode == mode_) return;
    const AppMode from = mode_;
    mode_ = mode;
    if (auto* button = modeButtons_->button(static_cast<int>(mode))) button->setChecked(true);
    filterToggle_->setVisible(mode == AppMode::browser || mode == AppMode::reel);
    paletteButton_->setVisible(mode == AppMode::browser || mode == AppMode::reel || mode == AppMode::rename);

    // Every other mode starts over from a fresh page.
    if (mode == AppMode::browser) {
        showModePage(nullptr);
    } else if (mode == AppMode::reel) {
        rebuildReelPage();
    } else {
        showModePage(buildModePage(mode));
    }

    library_.diagnostics().breadcrumb("tab " + std::string(core::toString(from)) + " \u2192 " +
                                      std::string(core::toString(mode)));
    emit modeChanged(from, mode);
}

void ContentView::setShowFilters(bool show) {
    if (show == showFilters_) return;
    // The width before the panel's own layout changes it.
    const std::optional<int> measured = browserContentWidth_;
    showFilters_ = show;
    filterToggle_->setIcon(SymbolIcons::icon(show ? "line.3.horizontal.decrease.circle.fill"
                                                  : "line.3.horizontal.decrease.circle"));
    filterPanelSlot_->setVisible(show);
    filterPanelDivider_->setVisible(show);
    const ColumnWidths content = show ? kContentWidthsWithFilters : kContentWidths;
    contentColumn_->setMinimumWidth(content.minimum);
    // A column narrower than its new minimum is rebuilt at its widths.
    if (show && measured && *measured + 0.5 < kContentWidthsWithFilters.minimum) {
        ++browserSplitResetToken_;
        applyBrowserWidths();
    }
    if (!reelPage_) return;
    if (show && ReelSplitPolicy::rebuildsOnShowingFilters(reelContentWidth_)) rebuildReelPage();
    else reelPage_->setShowFilters(show);
}

std::optional<QString> ContentView::learnedToast() const {
    return notices_->learnedToast();
}

void ContentView::setLearnedToast(std::optional<QString> text) {
    notices_->setLearnedToast(std::move(text));
}

void ContentView::takeRequestedTab() {
    const auto requested = library_.state().requestedTab;
    if (!requested) return;
    setMode(*requested);
    if (library_.state().requestedTab)
        library_.assign(&LibraryState::requestedTab, std::optional<AppMode>(), Property::requestedTab);
}

void ContentView::runOnboardingCheck() {
    if (!library_.state().onboardingWantsProVideoCheck) return;
    library_.assign(&LibraryState::onboardingWantsProVideoCheck, false, Property::onboardingWantsProVideoCheck);
    // FFmpeg decodes the professional camera formats itself: they count as installed, so no prompt is due
    // and an earlier refusal is forgotten.
    library_.services().defaults.setBool(kProVideoFormatsDeclinedKey, false);
}

void ContentView::installQuitHooks(QuillonAppDelegate& delegate) {
    LibraryViewModel* library = &library_;
    delegate.activitySnapshotProvider = [library] {
        core::QuitGuard::Activity activity;
        activity.backgroundTaskCount = static_cast<std::int64_t>(library->activity().activities().size());
        return activity;
    };
    delegate.terminationFlush = [library](std::stop_token stop) { flushBeforeQuit(*library, stop); };
}

void ContentView::flushBeforeQuit(LibraryViewModel& library, std::stop_token stop) {
    try {
        auto waitFor = [&stop](const LibraryTasks::Handle& handle) {
            while (!handle.isFinished() && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
        // Project files first, then the sidecars still pending (and any batch in flight); the job journal
        // writes each line as it happens.
        waitFor(library.tasks().onMain([&library] { return library.projectSync().flushPendingProjectWrites(); }));
        waitFor(library.tasks().onMain([&library] { return library.sidecarWriteThrough().flush(); }));
    } catch (const LibraryShutdown&) {
        // The model is going away; nothing is left to flush.
    }
    core::log::info("[app] final flush done");
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutOverlays();
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contentColumn_ && event->type() == QEvent::Resize)
        browserContentWidth_ = static_cast<QResizeEvent*>(event)->size().width();
    return QWidget::eventFilter(watched, event);
}

void ContentView::layoutOverlays() {
    const QRect area = modeStack_->geometry();
    auto centred = [&](NoticeCard* card) {
        card->fitTo(area.width());
        card->move(area.x() + (area.width() - card->width()) / 2, area.y() + kOverlayMargin);
        card->raise();
    };
    centred(banners_->recoveryBanner());
    centred(banners_->volumeDegradedBanner());
    centred(notices_->learnedToastView());
    centred(notices_->subjectLinkNoticeView());
    centred(notices_->dropNoticeView());
    NoticeCard* palette = notices_->paletteSwitchNoticeView();
    palette->fitTo(area.width() - kOverlayMargin);
    palette->move(area.right() + 1 - kOverlayMargin - palette->width(), area.y() + kOverlayMargin);
    palette->raise();
}

} // namespace quillon::app
