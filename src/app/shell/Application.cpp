#include "app/shell/Application.h"

#include "core/common/Log.h"
#include "core/concurrency/MainThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::app {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

struct Application::Impl {
    std::unique_ptr<QSocketNotifier> signalNotifier;
};

Application::Application(QApplication& qt, std::function<void()> onTerminationSignal)
    : impl_(std::make_unique<Impl>()) {
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setQuitOnLastWindowClosed(false);
    core::setMainThreadPoster([&qt](std::function<void()> work) {
        QMetaObject::invokeMethod(&qt, std::move(work), Qt::QueuedConnection);
    });

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        impl_->signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(impl_->signalNotifier.get(), &QSocketNotifier::activated, &qt,
                         [quit = std::move(onTerminationSignal)] {
                             char byte = 0;
                             [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
                             core::log::info("[app] quit requested by signal");
                             if (quit) quit();
                             else QApplication::quit();
                         });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
    }
}

Application::~Application() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::signal(sig, SIG_DFL);
    impl_->signalNotifier.reset();
    for (int& fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    core::setMainThreadPoster(nullptr);
}

} // namespace quillon::app
