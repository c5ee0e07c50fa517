#include "app/scenes/QuillonApp.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelPlaybackDecisions.h"
#include "app/scenes/SceneCatalogue.h"
#include "app/scenes/SelectionSelfTest.h"
#include "app/shell/AmbientVisibilityTicker.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/FileReveal.h"
#include "app/shell/HiddenSettingDefaults.h"
#include "app/shell/KeyboardShortcutsPanel.h"
#include "app/shell/MainActorWatchdog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProbeRoster.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/UpdaterManager.h"
#include "app/shell/WelcomeTourGate.h"
#include "app/views/hud/AnalysisHUD.h"
#include "app/views/hud/KeyFlashHUD.h"
#include "app/views/grid/BrowseGridColumn.h"
#include "app/views/grid/PosterFrameThumbnailSource.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/KeyRouter.h"
#include "app/views/main/PresetShortcutLayer.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"

#include <QAction>
#include <QDate>
#include <QFileDialog>
#include <QStackedWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quillon::app {

QuillonApp::QuillonApp(core::UserDefaults& defaults, core::VolumeLocator* volumes, QObject* parent)
    : QObject(parent), defaults_(defaults), delegate_(std::make_unique<QuillonAppDelegate>(defaults)),
      library_(makeLibraryAtLaunch(defaults, volumes)), updater_(std::make_unique<UpdaterManager>()),
      scenes_(std::make_unique<WindowScenes>()) {
    scenes_->setRootView(QStringLiteral("keyboard-shortcuts"), [] { return new KeyboardShortcutsPanel; });
    delegate_->markCleanShutdown = [this] { library_->diagnostics().markCleanShutdown(); };
    delegate_->emitProbeRoster = [] { ProbeRoster::emitRoster(); };
    delegate_->startWatchdog = [] { MainActorWatchdog::start(); };
}

QuillonApp::~QuillonApp() {
    if (tickerStarted_) AmbientVisibilityTicker::shared().stop();
    selfTest_.reset();
    sharedStorage_.reset();
    for (auto& window : mainWindows_) delete window.data();
    scenes_.reset();
}

std::unique_ptr<LibraryViewModel> QuillonApp::makeLibraryAtLaunch(core::UserDefaults& defaults,
                                                                  core::VolumeLocator* volumes) {
    HiddenSettingDefaults::reclaimKeyboardKillSwitches(defaults);
    HiddenSettingDefaults::retireJerseyDetectionMode(defaults);
    return std::make_unique<LibraryViewModel>(LibraryViewModel::Services{defaults, volumes});
}

MainWindow& QuillonApp::openMainWindow() {
    auto* window = new MainWindow();
    mainWindows_.emplace_back(window);
    auto* content = new ContentView(*library_, window);
    if (!thumbnails_) thumbnails_ = std::make_shared<PosterFrameThumbnailSource>();
    content->setThumbnailSource(thumbnails_);
    content->browseGridSlot()->addWidget(new BrowseGridColumn(*library_, thumbnails_));
    window->setCentralWidget(content);
    connect(content, &ContentView::openWindowRequested, this, [this](const QString& id) { scenes_->openWindow(id); });
    new KeyFlashHUD(*library_, content);
    new AnalysisHUD(*library_, content);
    KeyRouter::attach(*window, *library_);
    PresetShortcutLayer::install(*window, *library_);
    connect(window, &MainWindow::firstShown, this, [this, content] { runLaunchTasks(*content); });
    connect(window, &MainWindow::firstPainted, this, [] { core::log::info("[app] main window painted"); });
    connect(window, &MainWindow::closeRequested, this, [this, window] { closeMainWindow(*window); });
    connect(window->quitAction(), &QAction::triggered, this,
            [this] { delegate_->requestQuit(QuillonAppDelegate::QuitSource::user); });
    connect(window->keyboardShortcutsAction(), &QAction::triggered, this,
            [this] { scenes_->openWindow(QStringLiteral("keyboard-shortcuts")); });
    connect(window->saveDiagnosticsAction(), &QAction::triggered, this, [this, window] { saveDiagnosticsReport(window); });
    window->show();
    return *window;
}

void QuillonApp::saveDiagnosticsReport(QWidget* parent) {
    QFileDialog dialog(parent, QString::fromUtf8("Save a diagnostics folder — breadcrumb journal · playback decisions · "
                                                 "settings snapshot (no keys) · recent crash reports"));
    dialog.setAcceptMode(QFileDialog::AcceptSave); // asks before replacing what is there
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QStringLiteral("Quillon Diagnostics ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path chosen = dialog.selectedFiles().front().toStdString();
    if (const auto folder = library_->diagnostics().saveReport(chosen)) {
        library_->diagnostics().breadcrumb("diagnostics report saved — " + folder->filename().string());
        FileReveal::reveal(*folder);
    }
}

void QuillonApp::closeMainWindow(MainWindow& window) {
    int open = 0;
    for (const auto& w : mainWindows_)
        if (w && w->isVisible()) ++open;
    if (open > 1) {
        window.allowClose();
        window.close();
        return;
    }
    // The last main window: closing it quits, through the guard.
    delegate_->requestQuit(QuillonAppDelegate::QuitSource::user);
}

void QuillonApp::installQuitHooks(ContentView& content) { content.installQuitHooks(*delegate_); }

void QuillonApp::openURL(const QString& url) {
    if (!defaults_.boolean("Quillon.accountsPreview").value_or(true)) return;
    // Sign-in callbacks are for the account client; this build has none, so the URL is dropped.
    core::log::info("[app] a URL was delivered ({} characters); no account client handles it", url.size());
}

void QuillonApp::runLaunchTasks(ContentView& content) {
    installQuitHooks(content);
    library_->playbackDecisions().hydratePlaybackDecisionsFromDiskIfNeeded();
    library_->locations().resolvePinnedFoldersAtLaunch();
    runWelcomeTourTask();
    if (!AmbientVisibilityTicker::shared().isRunning()) {
        AmbientVisibilityTicker::shared().start(library_->jobs(), AmbientVisibilityTicker::defaultInterval);
        tickerStarted_ = true;
    }
    if (sharedStorageBinding_.model && !sharedStorage_) {
        sharedStorage_ = std::make_unique<SharedStorageWiring>(*library_, sharedStorageBinding_);
        sharedStorage_->run();
    }
    runLaunchRootTask();
}

void QuillonApp::runWelcomeTourTask() {
    const bool safeMode = library_->state().safeMode;
    if (!WelcomeTourGate::shouldAutoStart(WelcomeTourGate::seenVersion(defaults_), safeMode)) {
        library_->assign(&LibraryState::onboardingWantsProVideoCheck, true,
                         LibraryViewModel::Property::onboardingWantsProVideoCheck);
    }
}

void QuillonApp::runLaunchRootTask() {
    const auto selfTestCount = SelectionSelfTest::countFromEnvironment(std::getenv("QUILLON_SELFTEST_SELECT"));
    if (!selfTestCount && library_->state().safeMode) return;
    const char* root = std::getenv("QUILLON_ROOT");
    if (!root) root = std::getenv("QUILL_ROOT");
    std::error_code error;
    if (root && *root && std::filesystem::exists(root, error)) {
        auto handle = library_->opening().loadRoots({std::filesystem::path(root)}, std::nullopt);
        if (selfTestCount) {
            // The self-test starts once the load has settled.
            auto* wait = new QTimer(this);
            wait->setInterval(50);
            connect(wait, &QTimer::timeout, this, [this, wait, handle, count = *selfTestCount] {
                if (!handle.isFinished()) return;
                wait->stop();
                wait->deleteLater();
                runSelectionSelfTest(count);
            });
            wait->start();
        }
        return;
    }
    if (selfTestCount) runSelectionSelfTest(*selfTestCount);
}

void QuillonApp::runSelectionSelfTest(std::int64_t count) {
    selfTest_ = std::make_unique<SelectionSelfTest>(*library_, count);
    selfTest_->markCleanShutdown = delegate_->markCleanShutdown;
    selfTest_->start();
}

} // namespace quillon::app
