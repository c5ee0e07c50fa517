#pragma once

#include "core/jobs/QuitGuard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <stop_token>

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

// The application's launch and quit handlers. Every way of quitting (the Quit command, closing the last
// main window, SIGTERM or SIGINT) asks `requestQuit`, which runs the quit guard and the bounded shutdown
// before the event loop ends. Main thread.
class QuillonAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { terminateCancel, terminateLater };
    // Who asked: a person (the guard may ask for confirmation) or the session (a signal at logout).
    enum class QuitSource { user, signal };

    struct Limits {
        double modelServerStopSeconds = 5.0;
        double finalFlushSeconds = 8.0;
    };

    explicit QuillonAppDelegate(core::UserDefaults& defaults, QObject* parent = nullptr);
    ~QuillonAppDelegate() override;

    // Hook slots, empty until the main window's content installs them; an installation replaces the
    // previous one.
    std::function<core::QuitGuard::Activity()> activitySnapshotProvider;
    // The final flush: blocking, run off the main thread under its limit; it may wait for main-thread work.
    // The token is stopped when the limit passes.
    std::function<void(std::stop_token)> terminationFlush;

    // Services the shutdown drives; absent when there is nothing of the kind to stop.
    std::function<void(std::stop_token)> modelServerStop;
    std::function<int()> terminateServersForAppExit;
    // Writes the clean-shutdown record of the session sentinel.
    std::function<void()> markCleanShutdown;
    // Asks the person whether to quit anyway; the default shows the warning alert.
    std::function<bool(const QString& message)> confirmQuit;
    // Runs when the terminate reply arrives, after `applicationWillTerminate`; the default ends the event loop.
    std::function<void()> exitEventLoop;

    void setLimits(Limits limits) { limits_ = limits; }

    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate(QuitSource source = QuitSource::user);
    void applicationWillTerminate();

    // The one road out: the guard, the bounded shutdown, then the terminate reply. A request while a
    // shutdown runs is ignored.
    void requestQuit(QuitSource source = QuitSource::user);
    bool isShuttingDown() const { return shuttingDown_; }

    // Launch-handler steps of other subsystems, run in order by `applicationDidFinishLaunching`.
    std::function<void()> emitProbeRoster;
    std::function<void()> startWatchdog;
    // Kills model-server processes left by earlier runs; answers how many.
    std::function<int()> reapOrphanedServers;

signals:
    // The bounded shutdown ended; the application terminates now.
    void terminateReplied();

private:
    void replyToTerminate();

    core::UserDefaults& defaults_;
    Limits limits_;
    bool shuttingDown_ = false;
};

} // namespace quillon::app
