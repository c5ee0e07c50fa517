#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace quillon::test {

// Saves what the widget shows as a PNG for review, under $QUILLON_SCREENSHOT_DIR or "screenshots" in the
// working folder, prints the path and returns it (empty when the file could not be written).
inline QString saveScreenshot(QWidget& widget, const QString& name) {
    const char* fromEnv = std::getenv("QUILLON_SCREENSHOT_DIR");
    const QString folder = fromEnv && *fromEnv ? QString::fromLocal8Bit(fromEnv) : QDir::current().filePath("screenshots");
    if (!QDir().mkpath(folder)) return {};
    const QString path = QDir(folder).filePath(name + ".png");
    if (!widget.grab().save(path, "PNG")) return {};
    std::printf("screenshot: %s\n", path.toLocal8Bit().constData());
    return path;
}

} // namespace quillon::test
