#include "app/shell/QuillonAppDelegate.h"

#include "core/common/Log.h"
#include "core/concurrency/Deadline.h"
#include "core/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <thread>

namespace quillon::app {
namespace {

bool showQuitAlert(const QString& message) {
    QMessageBox alert(QMessageBox::Warning, QString::fromUtf8(core::QuitGuard::kAlertTitle), QString());
    alert.setInformativeText(message);
    auto* quitAnyway = alert.addButton(QString::fromUtf8(core::QuitGuard::kQuitAnyway), QMessageBox::DestructiveRole);
    auto* cancel = alert.addButton(QString::fromUtf8(core::QuitGuard::kCancel), QMessageBox::RejectRole);
    quitAnyway->setAutoDefault(false);
    alert.setDefaultButton(cancel); // Return cancels
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == quitAnyway;
}

} // namespace

QuillonAppDelegate::QuillonAppDelegate(core::UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    confirmQuit = showQuitAlert;
    exitEventLoop = [] { QCoreApplication::exit(0); };
}

QuillonAppDelegate::~QuillonAppDelegate() = default;

void QuillonAppDelegate::applicationDidFinishLaunching() {
    // Professional video format plug-ins have no counterpart here: nothing to register.
    if (emitProbeRoster) emitProbeRoster();
    if (startWatchdog) startWatchdog();
    if (reapOrphanedServers) {
        std::thread([reap = reapOrphanedServers] {
            const int reaped = reap();
            if (reaped > 0)
                core::log::info("launch: reaped {} orphaned llama-server process(es) from previous runs", reaped);
        }).detach();
    }
}

QuillonAppDelegate::TerminateReply QuillonAppDelegate::applicationShouldTerminate(QuitSource source) {
    if (source == QuitSource::user && activitySnapshotProvider) {
        const auto decision = core::QuitGuard::decide(activitySnapshotProvider());
        if (decision.isBusy && !(confirmQuit && confirmQuit(QString::fromStdString(decision.message.value_or("")))))
            return TerminateReply::terminateCancel;
    }
    shuttingDown_ = true;

    // The model-server stop and the final flush run at once; the reply comes when both have ended or
    // run out of time. Work past its limit is abandoned.
    const Limits limits = limits_;
    auto stop = modelServerStop;
    auto flush = terminationFlush;
    std::thread([self = QPointer<QuillonAppDelegate>(this), limits, stop = std::move(stop), flush = std::move(flush)] {
        std::thread stopping([&] {
            if (stop)
                core::DeadlineRace::run(limits.modelServerStopSeconds, false, [&](std::stop_token token) {
                    stop(token);
                    return true;
                });
        });
        if (flush)
            core::DeadlineRace::run(limits.finalFlushSeconds, false, [&](std::stop_token token) {
                flush(token);
                return true;
            });
        stopping.join();
        // The delegate may be gone by now (a test that tore down early): the check runs on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self] { if (self) self->replyToTerminate(); }, Qt::QueuedConnection);
    }).detach();
    return TerminateReply::terminateLater;
}

void QuillonAppDelegate::replyToTerminate() {
    applicationWillTerminate();
    emit terminateReplied();
    if (exitEventLoop) exitEventLoop();
}

void QuillonAppDelegate::applicationWillTerminate() {
    defaults_.setBool("Quillon.launchSentinel", false);
    if (markCleanShutdown) markCleanShutdown();
    const int terminated = terminateServersForAppExit ? terminateServersForAppExit() : 0;
    if (terminated >= 1) core::log::info("quit: terminated {} running llama-server process(es)", terminated);
}

void QuillonAppDelegate::requestQuit(QuitSource source) {
    if (shuttingDown_) return;
    applicationShouldTerminate(source);
}

} // namespace quillon::app
