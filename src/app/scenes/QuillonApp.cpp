#include "app/scenes/QuillonApp.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/scenes/SceneCatalogue.h"
#include "app/scenes/SelectionSelfTest.h"
#include "app/shell/HiddenSettingDefaults.h"
#include "app/shell/KeyboardShortcutsPanel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/UpdaterManager.h"
#include "app/shell/WelcomeTourGate.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"

#include <QAction>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quillon::app {

QuillonApp::QuillonApp(core::UserDefaults& defaults, core::VolumeLocator* volumes, QObject* parent)
    : QObject(parent), defaults_(defaults), delegate_(std::make_unique<QuillonAppDelegate>(defaults)),
      library_(makeLibraryAtLaunch(defaults, volumes)), updater_(std::make_unique<UpdaterManager>()),
      scenes_(std::make_unique<WindowScenes>()) {
    scenes_->setRootView(QStringLiteral("keyboard-shortcuts"), [] { return new KeyboardShortcutsPanel; });
}

QuillonApp::~QuillonApp() {
    selfTest_.reset();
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
    connect(window, &MainWindow::firstShown, this, [this, window] { runLaunchTasks(*window); });
    connect(window, &MainWindow::firstPainted, this, [] { core::log::info("[app] main window painted"); });
    connect(window, &MainWindow::closeRequested, this, [this, window] { closeMainWindow(*window); });
    connect(window->quitAction(), &QAction::triggered, this,
            [this] { delegate_->requestQuit(QuillonAppDelegate::QuitSource::user); });
    connect(window->keyboardShortcutsAction(), &QAction::triggered, this,
            [this] { scenes_->openWindow(QStringLiteral("keyboard-shortcuts")); });
    window->show();
    return *window;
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

void QuillonApp::installQuitHooks() {
    delegate_->activitySnapshotProvider = [this] {
        core::QuitGuard::Activity activity;
        activity.backgroundTaskCount = static_cast<std::int64_t>(library_->activity().activities().size());
        return activity;
    };
    delegate_->terminationFlush = nullptr;
}

void QuillonApp::openURL(const QString& url) {
    if (!defaults_.boolean("Quillon.accountsPreview").value_or(true)) return;
    // Sign-in callbacks are for the account client; this build has none, so the URL is dropped.
    core::log::info("[app] a URL was delivered ({} characters); no account client handles it", url.size());
}

void QuillonApp::runLaunchTasks(MainWindow&) {
    installQuitHooks();
    runWelcomeTourTask();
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
