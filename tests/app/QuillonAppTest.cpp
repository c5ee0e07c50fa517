#include "app/scenes/QuillonApp.h"
#include "app/scenes/SceneCatalogue.h"
#include "app/scenes/SelectionSelfTest.h"
#include "app/shell/AmbientVisibilityTicker.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/HiddenSettingDefaults.h"
#include "app/shell/PlatformWords.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "LibraryViewModelFixture.h"
#include "Screenshot.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/views/grid/AssetGridModel.h"
#include "app/views/grid/AssetGridView.h"
#include "app/views/grid/BrowseGridColumn.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "app/views/main/ContentView.h"
#include "core/common/Log.h"
#include "core/jobs/AssetJobEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon::app::test {
namespace {

using namespace std::chrono_literals;

TEST(HiddenSettingDefaults, ReclaimsStoredFalseSwitchesOnceAndRetiresJerseyMode) {
    auto defaults = core::UserDefaults::inMemory();
    defaults->setBool("Quillon.seekKeysEnabled", false);
    defaults->setBool("Quillon.cullKeysEnabled", true);
    defaults->setString("Quillon.markerKeysEnabled", "false");
    defaults->setString("Quillon.jerseyDetectionMode", "auto");

    auto library = QuillonApp::makeLibraryAtLaunch(*defaults);
    EXPECT_FALSE(defaults->contains("Quillon.seekKeysEnabled"));
    EXPECT_EQ(defaults->boolean("Quillon.cullKeysEnabled"), true);
    EXPECT_EQ(defaults->string("Quillon.markerKeysEnabled"), "false"); // another type stays
    EXPECT_FALSE(defaults->contains("Quillon.jerseyDetectionMode"));
    EXPECT_EQ(defaults->boolean("Quillon.keyboardKillSwitchReclaim.v1"), true);
    EXPECT_EQ(defaults->boolean("Quillon.jerseyRetirement.v1"), true);
    library.reset();

    // A second launch runs neither repair.
    defaults->setBool("Quillon.seekKeysEnabled", false);
    defaults->setString("Quillon.jerseyDetectionMode", "manual");
    library = QuillonApp::makeLibraryAtLaunch(*defaults);
    EXPECT_EQ(defaults->boolean("Quillon.seekKeysEnabled"), false);
    EXPECT_EQ(defaults->string("Quillon.jerseyDetectionMode"), "manual");
}

// The delegate's quit sequence with short limits in place of 5 s and 8 s.
class QuitSequence : public ::testing::Test {
protected:
    void SetUp() override {
        delegate.setLimits({0.4, 0.8});
        delegate.exitEventLoop = [this] { exited = true; };
        delegate.markCleanShutdown = [this] { ++cleanShutdowns; };
        defaults->setBool("Quillon.launchSentinel", true);
    }
    // Seconds from the request to the terminate reply; negative when none came within 5 s.
    double timeQuit(QuillonAppDelegate::QuitSource source = QuillonAppDelegate::QuitSource::user) {
        QElapsedTimer timer;
        timer.start();
        delegate.requestQuit(source);
        if (!pumpUntil([&] { return exited; }, 5)) return -1;
        return timer.elapsed() / 1000.0;
    }

    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    QuillonAppDelegate delegate{*defaults};
    bool exited = false;
    int cleanShutdowns = 0;
};

TEST_F(QuitSequence, BusyWorkAsksFirstAndACancelStopsNothing) {
    delegate.activitySnapshotProvider = [] { return core::QuitGuard::Activity{1, false, 2}; };
    QString asked;
    delegate.confirmQuit = [&](const QString& message) {
        asked = message;
        return false;
    };
    bool flushed = false;
    delegate.terminationFlush = [&](std::stop_token) { flushed = true; };
    EXPECT_EQ(delegate.applicationShouldTerminate(), QuillonAppDelegate::TerminateReply::terminateCancel);
    EXPECT_EQ(asked.toStdString(),
              "3 tasks are still running (1 AI job, 2 background tasks). Quitting now will interrupt it and its work "
              "will be lost.");
    pumpUntil([] { return false; }, 0.2);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(exited);
    EXPECT_FALSE(delegate.isShuttingDown());
    EXPECT_EQ(defaults->boolean("Quillon.launchSentinel"), true);

    // Quit Anyway: the flush runs, then the last handler.
    delegate.confirmQuit = [](const QString&) { return true; };
    EXPECT_GE(timeQuit(), 0);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(defaults->boolean("Quillon.launchSentinel"), false);
    EXPECT_EQ(cleanShutdowns, 1);
}

TEST_F(QuitSequence, ASignalQuitsWithoutAskingButStillFlushes) {
    delegate.activitySnapshotProvider = [] { return core::QuitGuard::Activity{0, true, 0}; };
    bool asked = false;
    delegate.confirmQuit = [&](const QString&) { return asked = true; };
    std::atomic<bool> flushed = false;
    delegate.terminationFlush = [&](std::stop_token) { flushed = true; };
    EXPECT_GE(timeQuit(QuillonAppDelegate::QuitSource::signal), 0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(flushed);
}

TEST_F(QuitSequence, EachBoundedStepEndsAtItsLimit) {
    struct Case {
        std::chrono::milliseconds flush; // negative: no flush hook
        std::chrono::milliseconds stop;  // negative: nothing to stop
        double atLeast, atMost;
    };
    const Case cases[] = {
        {3000ms, 100ms, 0.75, 1.6},   // a hanging flush is cut at its limit (0.8 s)
        {100ms, 3000ms, 0.35, 1.2},   // a hanging model-server stop is cut at its own (0.4 s)
        {-1ms, 3000ms, 0.35, 1.2},    // no flush hook: the reply follows the stop
        {-1ms, -1ms, 0.0, 0.5},       // nothing to wait for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flush.count()) + " ms flush, " + std::to_string(c.stop.count()) + " ms stop");
        QuillonAppDelegate each{*defaults};
        each.setLimits({0.4, 0.8});
        bool done = false;
        each.exitEventLoop = [&] { done = true; };
        auto sleeper = [](std::chrono::milliseconds span) {
            return [span](std::stop_token token) {
                const auto until = std::chrono::steady_clock::now() + span;
                while (!token.stop_requested() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(10ms);
            };
        };
        if (c.flush.count() >= 0) each.terminationFlush = sleeper(c.flush);
        if (c.stop.count() >= 0) each.modelServerStop = sleeper(c.stop);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(each.applicationShouldTerminate(), QuillonAppDelegate::TerminateReply::terminateLater);
        ASSERT_TRUE(pumpUntil([&] { return done; }, 5));
        const double seconds = timer.elapsed() / 1000.0;
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LE(seconds, c.atMost);
    }
}

TEST_F(QuitSequence, TheLastHandlerLogsTerminatedServersOnlyWhenThereWereAny) {
    std::vector<std::string> lines;
    auto previous = core::log::setObserver([&](core::log::Level, std::string_view line) {
        lines.emplace_back(line);
    });
    delegate.terminateServersForAppExit = [] { return 0; };
    delegate.applicationWillTerminate();
    delegate.terminateServersForAppExit = [] { return 2; };
    delegate.applicationWillTerminate();
    core::log::setObserver(previous);
    ASSERT_EQ(std::count(lines.begin(), lines.end(), "quit: terminated 2 running llama-server process(es)"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("quit:", 0) == 0; }),
              1);
}

TEST(WindowScenes, ASingleWindowOpensOnceWithItsDeclaredSizes) {
    WindowScenes scenes;
    int made = 0;
    scenes.setRootView(QStringLiteral("log-selector"), [&] {
        ++made;
        return new QWidget;
    });
    QWidget* first = scenes.openWindow(QStringLiteral("log-selector"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scenes.openWindow(QStringLiteral("log-selector")), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Logging Palette"));
    EXPECT_EQ(first->size(), QSize(1320, 860));
    first->resize(600, 400);
    EXPECT_EQ(first->size(), QSize(1120, 760));

    // A content-sized window cannot grow past what its content asks for.
    scenes.setRootView(QStringLiteral("keyboard-shortcuts"), [] {
        auto* root = new QWidget;
        auto* layout = new QVBoxLayout(root);
        layout->addWidget(new QLabel(QStringLiteral("Ctrl+Q  Quit")));
        return root;
    });
    QWidget* keys = scenes.openWindow(QStringLiteral("keyboard-shortcuts"));
    ASSERT_NE(keys, nullptr);
    QApplication::processEvents();
    const QSize natural = keys->size();
    keys->resize(natural * 3);
    QApplication::processEvents();
    EXPECT_EQ(keys->size(), natural);

    // A scene whose root view this build lacks, and an unknown identifier, open nothing.
    EXPECT_EQ(scenes.openWindow(QStringLiteral("transcript-theater")), nullptr);
    EXPECT_EQ(scenes.openWindow(QStringLiteral("no-such-window")), nullptr);
    EXPECT_EQ(SceneDeclaration::all().size(), 11u);
}

TEST(SelectionSelfTest, ReadsItsEnvironmentLikeTheLaunchTask) {
    struct Case {
        const char* value;
        std::optional<std::int64_t> count;
    };
    const Case counts[] = {{nullptr, std::nullopt}, {"", std::nullopt}, {"3", 3}, {"+4", 4},
                           {"0", 1},      {"-2", 1},         {"abc", 5}, {" 3", 5}};
    for (const auto& c : counts) EXPECT_EQ(SelectionSelfTest::countFromEnvironment(c.value), c.count) << (c.value ? c.value : "(absent)");
    EXPECT_EQ(SelectionSelfTest::dwellFromEnvironment(nullptr), 4000);
    EXPECT_EQ(SelectionSelfTest::dwellFromEnvironment("10"), 10);
    EXPECT_EQ(SelectionSelfTest::dwellFromEnvironment("fast"), 4000);
}

class SelectionSelfTestRun : public LibraryViewModelFixture {
protected:
    // Runs the self-test over the opened card; the exit status, or -1 when it did not end in time.
    int run(std::int64_t count, std::vector<AssetID>& selected) {
        SelectionSelfTest test(*model, count);
        test.setTiming({2000ms, 20ms, 50ms, 10ms});
        int status = -1;
        test.exitProcess = [&](int s) { status = s; };
        QObject::connect(model.get(), &LibraryViewModel::changed, [&](LibraryViewModel::Property p) {
            if (p == LibraryViewModel::Property::selection && model->state().selection)
                selected.push_back(*model->state().selection);
        });
        test.start();
        pumpUntil([&] { return status != -1; }, 10);
        return status;
    }
};

TEST_F(SelectionSelfTestRun, SelectsTheFirstVideosOfTheGridThenExits) {
    ::setenv("QUILLON_SELFTEST_DWELL_MS", "10", 1); // below 50: 50 ms
    open({card});
    model->mutableState().selection.reset();
    defaults->setBool("Quillon.launchSentinel", true);
    std::vector<AssetID> selected;
    std::vector<std::string> lines;
    auto previous = core::log::setObserver([&](core::log::Level, std::string_view l) { lines.emplace_back(l); });
    const int status = run(5, selected);
    core::log::setObserver(previous);
    ::unsetenv("QUILLON_SELFTEST_DWELL_MS");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(selected, (std::vector<AssetID>{id(card / "A002.mov"), id(card / "A010.mp4")}));
    EXPECT_EQ(model->mutableState().selectionWriteReason, SelectionWriteReason::click);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[selperf] SELFTEST BEGIN — 2 selections, dwell 10ms"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[selperf] SELFTEST DONE"), lines.end());
    EXPECT_EQ(defaults->boolean("Quillon.launchSentinel"), false);
}

TEST_F(SelectionSelfTestRun, AGridWithoutVideoEndsWithStatus70) {
    fs::remove(card / "A002.mov");
    fs::remove(card / "A010.mp4");
    open({card});
    std::vector<AssetID> selected;
    EXPECT_EQ(run(3, selected), 70);
    EXPECT_TRUE(selected.empty());
}

// The application opened on a folder of real clips: its main window shows them in the grid, a click
// selects one, the mode keys switch the page.
class MainWindowOnAFolder : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        ::setenv("QUILLON_ROOT", card.c_str(), 1);
        model.reset(); // the application builds its own
        // The fixture's model ended cleanly: the application starts out of safe mode.
        Diagnostics::shared().markCleanShutdown();
        defaults->setBool("Quillon.launchSentinel", false);
    }
    void TearDown() override {
        ::unsetenv("QUILLON_ROOT");
        LibraryViewModelFixture::TearDown();
    }
};

TEST_F(MainWindowOnAFolder, ShowsTheFolderInTheGridAndTakesClicksAndKeys) {
    QuillonApp app(*defaults, locator.get());
    ASSERT_FALSE(app.library().state().safeMode);
    MainWindow& window = app.openMainWindow();
    window.resize(1280, 800);
    auto* column = window.findChild<BrowseGridColumn*>();
    ASSERT_TRUE(column);
    AssetGridView& grid = column->grid();
    ASSERT_TRUE(pumpUntil([&] { return grid.gridModel().rowCount() == 4 && column->page() == BrowseGridColumn::Page::grid; }, 20))
        << grid.gridModel().rowCount();

    const auto row = grid.gridModel().rowOf(id(card / "A010.mp4"));
    ASSERT_TRUE(row);
    const QPointF at = grid.visualRect(grid.gridModel().index(*row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(grid.viewport(), &release);
    EXPECT_EQ(app.library().state().selection, id(card / "A010.mp4"));
    pumpUntil([&] { return grid.thumbnailCache().find(id(card / "A010.mp4"), app.library().state().derivativeCacheEpoch) != nullptr; }, 10);
    EXPECT_FALSE(quillon::test::saveScreenshot(window, "main-window-folder").isEmpty());

    auto* content = window.findChild<ContentView*>();
    ASSERT_TRUE(content);
    window.activateWindow();
    grid.setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    pumpUntil([&] { return content->mode() != core::AppMode::browser; }, 2);
    EXPECT_EQ(content->mode(), core::AppMode::ingest);
}

TEST(SingleInstance, ForwardsURLsToTheRunningInstance) {
    const QString name = QStringLiteral("quillon-test-%1").arg(::getpid());
    SingleInstance running(name);
    QStringList received;
    running.onURL = [&](const QString& url) { received << url; };
    ASSERT_TRUE(running.listen());
    std::atomic<bool> forwarded = false;
    std::thread second([&] {
        SingleInstance other(name);
        forwarded = other.forwardToRunningInstance({QStringLiteral("quillon://auth-callback#a=1"),
                                                    QStringLiteral("quillon://auth-callback#b=2")});
    });
    pumpUntil([&] { return received.size() == 2; }, 5);
    second.join();
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(received, (QStringList{QStringLiteral("quillon://auth-callback#a=1"),
                                     QStringLiteral("quillon://auth-callback#b=2")}));
    // With no instance listening, nothing is forwarded.
    EXPECT_FALSE(SingleInstance(name + QStringLiteral("-none")).forwardToRunningInstance({QStringLiteral("quillon://x")}, 200));
}

} // namespace
} // namespace quillon::app::test

namespace quillon::app::test {
namespace {

TEST(PlatformWords, ReplacesOnlyTheOtherPlatformsWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Reveal the selected clip in Finder", "Reveal the selected clip in the file manager"},
        {"Copy File Path (Edit menu — mirrors Finder's ⌥⌘C)", "Copy File Path (Edit menu — mirrors the file manager's ⌥⌘C)"},
        {"Run brew install ffmpeg on this Mac", "Run apt install ffmpeg on this computer"},
        {"Findings stay", "Findings stay"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(PlatformWords::localize(text), expected);
}

} // namespace
} // namespace quillon::app::test

namespace quillon::app::test {
namespace {

TEST(AmbientVisibilityTicker, RefreshesTheLanesOnItsIntervalAndStartsOnce) {
    core::AssetJobEngine engine;
    const auto t0 = std::chrono::system_clock::now();
    engine.noteAmbientWork(core::AssetJobKind::contentKey, 3, t0);
    AmbientVisibilityTicker ticker;
    int ticks = 0;
    ticker.start(engine, 0.02, [&] {
        ++ticks;
        return t0 + std::chrono::seconds(3);
    });
    ticker.start(engine, 0.02, [] { return std::chrono::system_clock::time_point{}; }); // ignored
    EXPECT_FALSE(engine.ambientLane(core::AssetJobKind::contentKey)->isVisible); // not before one interval
    EXPECT_TRUE(pumpUntil([&] { return engine.ambientLane(core::AssetJobKind::contentKey)->isVisible; }, 5));
    EXPECT_GE(ticks, 1);
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
}

} // namespace
} // namespace quillon::app::test
