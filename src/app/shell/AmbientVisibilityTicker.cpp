#include "app/shell/AmbientVisibilityTicker.h"

#include "core/jobs/AssetJobEngine.h"

#include <algorithm>

namespace quillon::app {

AmbientVisibilityTicker::AmbientVisibilityTicker(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (engine_) engine_->refreshAmbientVisibility(clock_());
    });
}

AmbientVisibilityTicker& AmbientVisibilityTicker::shared() {
    static auto* ticker = new AmbientVisibilityTicker; // lives as long as the process
    return *ticker;
}

void AmbientVisibilityTicker::start(core::AssetJobEngine& engine, double interval, Clock clock) {
    if (isRunning()) return;
    engine_ = &engine;
    clock_ = clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); });
    timer_.start(std::chrono::milliseconds(static_cast<long long>(std::max(interval, 0.0) * 1000)));
}

void AmbientVisibilityTicker::stop() {
    timer_.stop();
    engine_ = nullptr;
}

} // namespace quillon::app
