#include "app/scenes/QuillonApp.h"
#include "app/shell/Application.h"
#include "app/shell/CrashReporter.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"

#include <QApplication>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    using namespace quillon;
    QApplication qt(argc, argv);
#if !defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds keep the sanitizer's own report of a crash.
    app::CrashReporter::install();
#endif

    // A URL handed over by the desktop's scheme handler goes to the instance already running.
    QStringList urls;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("quillon:")) || arg.startsWith(QStringLiteral("quillon-action:")))
            urls << arg;
    }
    app::SingleInstance instance;
    if (instance.forwardToRunningInstance(urls)) return 0;

    app::QuillonApp quillon(core::UserDefaults::standard());
    app::Application application(qt, [&quillon] {
        quillon.delegate().requestQuit(app::QuillonAppDelegate::QuitSource::signal);
    });
    instance.onURL = [&quillon](const QString& url) { quillon.openURL(url); };
    instance.listen();

    quillon.delegate().applicationDidFinishLaunching();
    quillon.openMainWindow();
    for (const auto& url : urls) quillon.openURL(url);
    const int status = QApplication::exec();
    // The loop ends only after the final flush and the clean-shutdown record: tearing the objects down
    // may not hold the process up.
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        core::log::warning("[app] teardown took over 10 s \u2014 exiting");
        std::_Exit(status);
    }).detach();
    return status;
}
