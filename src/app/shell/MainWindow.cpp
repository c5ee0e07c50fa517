#include "app/shell/MainWindow.h"

namespace quillon::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillon"));
    resize(1280, 800);
}

} // namespace quillon::app
