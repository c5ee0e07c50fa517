#include "app/shell/Application.h"
#include "core/concurrency/MainThread.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

QApplication& qtApp() { return *static_cast<QApplication*>(QApplication::instance()); }

TEST(Application, PostedWorkRunsOnTheMainThreadOnlyWhileItsGenerationIsCurrent) {
    quillon::app::Application application(qtApp(), nullptr);
    quillon::core::Generation generation;
    const auto stale = generation.current();
    const auto current = generation.advance();
    std::thread::id ranOn;
    bool staleRan = false;
    std::thread worker([&] {
        quillon::core::postIfCurrent(generation, stale, [&] { staleRan = true; });
        quillon::core::postIfCurrent(generation, current, [&] { ranOn = std::this_thread::get_id(); });
        quillon::core::postToMainThread([] { QApplication::quit(); });
    });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id()) << "posted work must wait for the event loop";
    QApplication::exec();
    EXPECT_FALSE(staleRan);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

} // namespace

// Qt's application object must be made and destroyed inside main, not as a static.
int main(int argc, char** argv) {
    // A test that needs a real second volume runs this binary again with a folder to mount a tmpfs on,
    // in a mount namespace of its own made before any thread starts.
    if (const char* folder = std::getenv("QUILLON_TEST_TMPFS")) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder, "tmpfs", 0, "size=64m") != 0) {
            std::perror("tmpfs for the test");
            return 2;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
