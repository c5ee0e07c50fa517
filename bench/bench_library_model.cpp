// Opening a folder through the library model, headless, against `find` on the same folder:
//   first_paint_vs_find      reopening a folder whose index is warm: from loadRoots to the first
//                            painted list, against `find DIR -type f` listing it;
//   open_scan_vs_find_stat   opening a folder of new clips into a fresh index: from loadRoots to the
//                            settled load (probed, scanned, merged, written to the index), against
//                            `find DIR -type f -printf "%s %T@\n"` (a stat of each file).
// The folder is a volume of its own (a mount table of the benchmark's), so its index lives in it.
// Best wall time of the repetitions. Usage: bench_library_model [clips, default 10000] [repetitions, default 3]
#include "BenchModel.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelOpening.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"

#include <QCoreApplication>

#include <cstdlib>
#include <limits>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

struct Open {
    double firstPaint = 0; // seconds to the first painted list; 0 when nothing was painted
    double settled = 0;    // seconds to the end of the load
    std::int64_t clips = 0;
};

Open openOnce(const fs::path& folder, core::VolumeLocator& locator) {
    auto defaults = core::UserDefaults::inMemory();
    app::LibraryViewModel model(app::LibraryViewModel::Services{*defaults, &locator});
    Open open;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    model.mutableState().indexFirstProbe = [&](const app::IndexFirstEvent& event) {
        if (event.kind == app::IndexFirstEvent::Kind::rowsPainted && open.firstPaint == 0) open.firstPaint = since();
    };
    const auto load = model.opening().loadRoots({folder});
    bench::pumpUntil([&] { return load.isFinished(); });
    open.settled = since();
    open.clips = model.state().loadState.count;
    // Let the background passes of the load end before the model goes.
    bench::pumpUntil([&] { return model.activity().activities().empty(); });
    return open;
}

} // namespace

int main(int argc, char** argv) {
    const int clips = bench::countArgument(argc, argv, 1, 10000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    QCoreApplication app(argc, argv);
    bench::ScratchFolder scratch("quillon-bench-library");
    if (scratch.empty()) return 1;
    const auto [volume, folder] = bench::makeCardOnVolume(scratch.path(), clips);
    core::VolumeLocator locator(bench::mountedVolume(scratch.path(), volume));

    double bestOpen = std::numeric_limits<double>::infinity(), bestPaint = bestOpen;
    double bestFindStat = bestOpen, bestFind = bestOpen;
    for (int r = 0; r < repetitions; ++r) {
        std::error_code ec;
        fs::remove_all(volume / ".quillon", ec);
        const auto fresh = openOnce(folder, locator);
        const auto warm = openOnce(folder, locator);
        if (fresh.clips != clips || warm.firstPaint == 0) {
            fmt::print(stderr, "open gave {} clips, warm paint {:.3f} s\n", fresh.clips, warm.firstPaint);
            return 1;
        }
        bestOpen = std::min(bestOpen, fresh.settled);
        bestPaint = std::min(bestPaint, warm.firstPaint);
        bestFindStat = std::min(bestFindStat, bench::secondsOf([&] {
            bench::runProgram({"find", folder.native(), "-type", "f", "-printf", "%s %T@\n"});
        }));
        bestFind = std::min(bestFind, bench::secondsOf([&] { bench::runProgram({"find", folder.native(), "-type", "f"}); }));
        fmt::print("{} clips: open+scan {:.3f} s (find+stat {:.3f} s), warm first paint {:.3f} s (find {:.3f} s), "
                   "warm settled {:.3f} s\n",
                   clips, fresh.settled, bestFindStat, warm.firstPaint, bestFind, warm.settled);
    }
    bench::printRatio("first_paint_vs_find", bestPaint, bestFind);
    bench::printRatio("open_scan_vs_find_stat", bestOpen, bestFindStat);
    return 0;
}
