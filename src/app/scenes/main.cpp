#include "app/scenes/QuillonApp.h"
#include "app/shell/Application.h"
#include "app/shell/QuillonAppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "core/platform/UserDefaults.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    using namespace quillon;
    QApplication qt(argc, argv);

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
    return QApplication::exec();
}
