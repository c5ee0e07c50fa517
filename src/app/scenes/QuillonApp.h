#pragma once

#include "app/scenes/SharedStorageWiring.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quillon::core {
class UserDefaults;
class VolumeLocator;
}

namespace quillon::app {

class ContentView;
class LibraryViewModel;
class ThumbnailSource;
class MainWindow;
class QuillonAppDelegate;
class SelectionSelfTest;
class UpdaterManager;
class WindowScenes;

// The application object: builds, once per process and in order, the objects every window shares
// (the delegate, the library model, the updater), declares the scenes, and runs each main window's
// launch tasks when it is first shown. Main thread.
class QuillonApp : public QObject {
    Q_OBJECT
public:
    // `volumes`: the shared locator when none.
    explicit QuillonApp(core::UserDefaults& defaults, core::VolumeLocator* volumes = nullptr, QObject* parent = nullptr);
    ~QuillonApp() override;

    // The library model of the process, after the one-time settings repairs; opens no folder.
    static std::unique_ptr<LibraryViewModel> makeLibraryAtLaunch(core::UserDefaults& defaults,
                                                                core::VolumeLocator* volumes = nullptr);

    QuillonAppDelegate& delegate() { return *delegate_; }
    LibraryViewModel& library() { return *library_; }
    WindowScenes& scenes() { return *scenes_; }
    const UpdaterManager& updater() const { return *updater_; }
    bool startedTourAtLaunch() const { return startedTourAtLaunch_; }

    // A new instance of the main window group, shown.
    MainWindow& openMainWindow();
    const std::vector<QPointer<MainWindow>>& mainWindows() const { return mainWindows_; }

    // The shared-storage model and what the wiring sets on it; wired when a main window is first shown
    // and again on every change of the open roots.
    void setSharedStorage(SharedStorageBinding binding) { sharedStorageBinding_ = std::move(binding); }

    // A URL delivered to the application (the sign-in callback).
    void openURL(const QString& url);

    // The quit sequence's hooks (quit guard snapshot, final flush), installed when a main window's
    // content is first shown.
    void installQuitHooks(ContentView& content);

private:
    void runLaunchTasks(ContentView& content);
    void runWelcomeTourTask();
    void runLaunchRootTask();
    void runSelectionSelfTest(std::int64_t count);
    void closeMainWindow(MainWindow& window);
    // Help ▸ Save Diagnostics Report…: asks where, writes the folder, notes it and shows it.
    void saveDiagnosticsReport(QWidget* parent);

    core::UserDefaults& defaults_;
    std::unique_ptr<QuillonAppDelegate> delegate_;
    std::unique_ptr<LibraryViewModel> library_;
    std::unique_ptr<UpdaterManager> updater_;
    bool startedTourAtLaunch_ = false;
    bool tickerStarted_ = false;
    std::unique_ptr<WindowScenes> scenes_;
    // Shared by every main window's grid.
    std::shared_ptr<const ThumbnailSource> thumbnails_;
    std::vector<QPointer<MainWindow>> mainWindows_;
    std::unique_ptr<SelectionSelfTest> selfTest_;
    SharedStorageBinding sharedStorageBinding_;
    std::unique_ptr<SharedStorageWiring> sharedStorage_;
};

} // namespace quillon::app
