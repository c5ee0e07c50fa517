// The browse grid's painting and selection at scale, offscreen:
//   grid_paint_100k_vs_100   painting one screen of the grid at each of a series of scroll positions
//                            spread over the whole list, 100,000 clips against 100 clips (per screen);
//   select_all_100k          selecting every one of 100,000 clips, with the grid on screen.
// Best of the repetitions. Usage: bench_grid [clips, default 100000] [repetitions, default 3]
#include "BenchSupport.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/views/grid/AssetGridView.h"
#include "app/views/grid/GridThumbnailCache.h"
#include "core/platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>

#include <limits>

using namespace quillon;

namespace {

// Every picture clip gets the same small image at once, so the painting measured includes thumbnails.
class FixedThumbnails : public app::ThumbnailSource {
public:
    FixedThumbnails() : image_(320, 180, QImage::Format_RGBA8888) { image_.fill(QColor(90, 120, 140)); }
    QImage thumbnail(const core::MediaAsset&) const override { return image_; }

private:
    QImage image_;
};

std::vector<core::MediaAsset> clips(int count) {
    std::vector<core::MediaAsset> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string path = fmt::format("/bench/card/clip{:06d}.mov", i);
        out.emplace_back(core::AssetID(path), path, core::MediaKind::video, 1000 + i, std::nullopt,
                         core::MediaAsset::Clock::time_point{});
    }
    return out;
}

struct Grid {
    std::unique_ptr<core::UserDefaults> defaults = core::UserDefaults::inMemory();
    std::unique_ptr<app::LibraryViewModel> model;
    std::unique_ptr<app::AssetGridView> view;

    explicit Grid(int count) {
        model = std::make_unique<app::LibraryViewModel>(app::LibraryViewModel::Services{*defaults});
        model->setAssets(clips(count));
        view = std::make_unique<app::AssetGridView>(*model, std::make_shared<FixedThumbnails>());
        view->resize(1280, 800);
        view->show();
        QCoreApplication::processEvents();
    }
};

// Seconds per painted screen over `screens` scroll positions spread over the list; each screen's
// thumbnails are loaded before it is painted, so every screen paints the same pictures.
double paintPerScreen(Grid& grid, int screens) {
    QScrollBar& bar = *grid.view->verticalScrollBar();
    QImage target(grid.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::int64_t painting = 0;
    for (int i = 0; i < screens; ++i) {
        bar.setValue(static_cast<int>(static_cast<std::int64_t>(bar.maximum()) * i / std::max(1, screens - 1)));
        QCoreApplication::processEvents(); // the visible-set update starts the loads
        grid.view->thumbnailCache().waitForLoads();
        QCoreApplication::processEvents(); // and stores them
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&target);
        grid.view->viewport()->render(&painter);
        painting += timer.nsecsElapsed();
    }
    return painting / 1e9 / screens;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 100000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    constexpr int kScreens = 60;

    double large = std::numeric_limits<double>::max(), small = large, selectAll = large;
    for (int r = 0; r < repetitions; ++r) {
        Grid big(count);
        large = std::min(large, paintPerScreen(big, kScreens));
        QElapsedTimer timer;
        timer.start();
        big.model->selection().selectAll();
        const double selecting = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents(); // the grid repaints the selection
        selectAll = std::min(selectAll, timer.nsecsElapsed() / 1e9);
        std::printf("select all: %.1f ms in the model, %.1f ms with the repaint\n", selecting * 1e3,
                    timer.nsecsElapsed() / 1e6);
        if (big.model->state().selectedAssets.size() != static_cast<std::size_t>(count)) {
            std::fprintf(stderr, "select all selected %zu of %d\n", big.model->state().selectedAssets.size(), count);
            return 1;
        }
        Grid little(100);
        small = std::min(small, paintPerScreen(little, kScreens));
    }
    std::printf("grid paint per screen: %d clips %.3f ms, 100 clips %.3f ms\n", count, large * 1e3, small * 1e3);
    std::printf("select all of %d clips: %.1f ms\n", count, selectAll * 1e3);
    std::printf("RATIO grid_paint_100k_vs_100 %.3f\n", large / small);
    return 0;
}
