#pragma once

#include <memory>

class QApplication;

namespace quillon::app {

class MainWindow;

// Process-wide set-up of the application: the main-thread poster for background work and a clean
// quit on SIGTERM, SIGINT and SIGHUP.
class Application {
public:
    explicit Application(QApplication& qt);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    MainWindow& mainWindow();
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillon::app
