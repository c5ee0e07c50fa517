// Starting the application on a folder against starting it with none:
//   startup_folder_vs_empty   from building the application object to a shown, painted main window whose
//                             model has painted the folder's clips (a warm index of 10,000 clips opened
//                             through "QUILLON_ROOT"), against the same start without a folder (the
//                             window shown and painted).
// In-process with the offscreen platform: the process's own loading is common to both and left out.
// Best wall time of the repetitions. Usage: bench_app_startup [clips, default 10000] [repetitions, default 5]
#include "BenchSupport.h"
#include "app/library/LibraryViewModel.h"
#include "app/scenes/QuillonApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuillonAppDelegate.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdlib>
#include <limits>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(object, event);
    }
};

void pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(1);
    while (!done() && timer.elapsed() < 600'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Seconds from the application object's construction to a painted window (and, with a folder, its
// clips painted by the model); then lets the load settle before the application goes.
double startOnce(core::VolumeLocator& locator, bool withFolder, bool warmingUp = false) {
    auto defaults = core::UserDefaults::inMemory();
    QElapsedTimer timer;
    timer.start();
    app::QuillonApp quillon(*defaults, &locator);
    bool rowsPainted = false;
    quillon.library().mutableState().indexFirstProbe = [&](const app::IndexFirstEvent& event) {
        if (event.kind == app::IndexFirstEvent::Kind::rowsPainted) rowsPainted = true;
    };
    quillon.delegate().applicationDidFinishLaunching();
    PaintWatch watch;
    auto& window = quillon.openMainWindow();
    window.installEventFilter(&watch);
    pumpUntil([&] {
        return watch.painted && (!withFolder || rowsPainted ||
                                 (warmingUp && quillon.library().state().loadState.kind == app::LoadState::Kind::loaded));
    });
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (withFolder && !rowsPainted && !warmingUp) return -1;
    pumpUntil([&] {
        const auto& state = quillon.library().state().loadState;
        return (!withFolder || state.kind != app::LoadState::Kind::loading) && quillon.library().activity().activities().empty();
    });
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int clips = bench::countArgument(argc, argv, 1, 10000);
    const int repetitions = bench::countArgument(argc, argv, 2, 5);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    bench::ScratchFolder scratch("quillon-bench-startup");
    if (scratch.empty()) return 1;
    const auto volume = scratch.path() / "vol";
    const auto folder = volume / "Card";
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::setenv(variable, (scratch.path() / variable).c_str(), 1);
    bench::makeMediaFiles(folder, clips);
    std::ofstream(scratch.path() / "mountinfo")
        << "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        << "30 20 8:17 / " << volume.string() << " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n";
    core::VolumeLocator::Options options;
    options.mountInfo = scratch.path() / "mountinfo";
    options.probeDevices = false;
    options.sysBlock = scratch.path() / "sys";
    options.devDisk = scratch.path() / "dev";
    core::VolumeLocator locator(options);

    ::setenv("QUILLON_ROOT", folder.c_str(), 1);
    if (startOnce(locator, true, true) < 0) { // warms the index
        fmt::print(stderr, "the folder was not painted\n");
        return 1;
    }
    double bestFolder = std::numeric_limits<double>::infinity(), bestEmpty = bestFolder;
    for (int r = 0; r < repetitions; ++r) {
        ::setenv("QUILLON_ROOT", folder.c_str(), 1);
        const double withFolder = startOnce(locator, true);
        ::unsetenv("QUILLON_ROOT");
        const double empty = startOnce(locator, false);
        if (withFolder < 0) return 1;
        bestFolder = std::min(bestFolder, withFolder);
        bestEmpty = std::min(bestEmpty, empty);
        fmt::print("{} clips: start on the folder {:.3f} s, empty start {:.3f} s\n", clips, withFolder, empty);
    }
    bench::printRatio("startup_folder_vs_empty", bestFolder, bestEmpty);
    return 0;
}
