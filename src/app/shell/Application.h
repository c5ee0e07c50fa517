#pragma once

#include <functional>
#include <memory>

class QApplication;

namespace quillon::app {

// Process-wide set-up of the application: the main-thread poster for background work, and SIGTERM,
// SIGINT and SIGHUP turned into a main-thread call (the quit sequence) through a self-pipe.
class Application {
public:
    Application(QApplication& qt, std::function<void()> onTerminationSignal);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillon::app
