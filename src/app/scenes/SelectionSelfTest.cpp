#include "app/scenes/SelectionSelfTest.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelSelection.h"
#include "core/common/Log.h"
#include "core/common/NumberFormat.h"
#include "core/platform/UserDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace quillon::app {

SelectionSelfTest::SelectionSelfTest(LibraryViewModel& library, std::int64_t count, QObject* parent)
    : QObject(parent), library_(library), count_(std::max<std::int64_t>(count, 1)) {
    exitProcess = [](int status) { ::_exit(status); };
}

std::optional<std::int64_t> SelectionSelfTest::countFromEnvironment(const char* value) {
    if (!value || !*value) return std::nullopt;
    if (auto n = core::number::parseInt(value)) return std::max<std::int64_t>(*n, 1);
    return 5;
}

std::int64_t SelectionSelfTest::dwellFromEnvironment(const char* value) {
    if (!value) return 4000;
    return core::number::parseInt(value).value_or(4000);
}

void SelectionSelfTest::start() {
    deadline_ = std::chrono::steady_clock::now() + timing_.firstClipsWait;
    poll();
}

void SelectionSelfTest::poll() {
    if (library_.filter().filteredAssets().empty() && std::chrono::steady_clock::now() < deadline_) {
        QTimer::singleShot(timing_.pollInterval, this, [this] { poll(); });
        return;
    }
    // The candidates are taken once, from the grid as it is now.
    for (const auto& asset : library_.filter().filteredAssets()) {
        if (static_cast<std::int64_t>(candidates_.size()) >= count_) break;
        if (asset.kind() == core::MediaKind::video) candidates_.push_back(asset.id());
    }
    if (candidates_.empty()) {
        core::log::info("[selperf] SELFTEST ABORT — no video assets after load");
        finish(70);
        return;
    }
    dwellMs_ = dwellFromEnvironment(std::getenv("QUILLON_SELFTEST_DWELL_MS"));
    core::log::info("[selperf] SELFTEST BEGIN — {} selections, dwell {}ms", candidates_.size(), dwellMs_);
    QTimer::singleShot(timing_.beforeFirst, this, [this] { selectNext(); });
}

void SelectionSelfTest::selectNext() {
    if (next_ >= candidates_.size()) {
        core::log::info("[selperf] SELFTEST DONE");
        QTimer::singleShot(timing_.beforeExit, this, [this] { finish(0); });
        return;
    }
    const core::AssetID id = candidates_[next_++];
    library_.selection().select(id, SelectionWriteReason::click);
    QTimer::singleShot(std::chrono::milliseconds(std::max<std::int64_t>(dwellMs_, 50)), this, [this] { selectNext(); });
}

void SelectionSelfTest::finish(int status) {
    library_.services().defaults.setBool("Quillon.launchSentinel", false);
    if (markCleanShutdown) markCleanShutdown();
    exitProcess(status);
}

} // namespace quillon::app
