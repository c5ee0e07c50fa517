#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quillon::core {
class AssetJobEngine;
}

namespace quillon::app {

// Re-evaluates the job engine's ambient lanes on a fixed interval, since time alone can make a lane
// visible. Main thread; one loop at most.
class AmbientVisibilityTicker : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultInterval = 0.5;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit AmbientVisibilityTicker(QObject* parent = nullptr);
    static AmbientVisibilityTicker& shared();

    // The first refresh comes one interval after the start; a start while running does nothing. The
    // engine must outlive the loop or be stopped first.
    void start(core::AssetJobEngine& engine, double interval = defaultInterval, Clock clock = {});
    void stop();
    bool isRunning() const { return timer_.isActive(); }

private:
    QTimer timer_;
    core::AssetJobEngine* engine_ = nullptr;
    Clock clock_;
};

} // namespace quillon::app
