#pragma once

#include <QMainWindow>

namespace quillon::app {

// The library window. Its views arrive with the library model; for now it is the empty frame.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace quillon::app
