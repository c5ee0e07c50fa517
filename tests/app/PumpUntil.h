#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace quillon::app::test {

// Runs the event loop until `done` holds; false after `seconds`.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace quillon::app::test
