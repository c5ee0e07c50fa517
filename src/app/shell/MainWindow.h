#pragma once

#include <QMainWindow>

class QAction;

namespace quillon::app {

// The library window frame: its menu commands and the signals the application reacts to. Its views
// arrive with the main window's content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QAction* quitAction() const { return quit_; }
    QAction* keyboardShortcutsAction() const { return keyboardShortcuts_; }
    QAction* saveDiagnosticsAction() const { return saveDiagnostics_; }

signals:
    // Once, the first time the window is shown.
    void firstShown();
    // Once, after the window first painted.
    void firstPainted();
    // The person closed the window; the application decides whether it goes.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QAction* quit_ = nullptr;
    QAction* keyboardShortcuts_ = nullptr;
    QAction* saveDiagnostics_ = nullptr;
    bool shown_ = false;
    bool painted_ = false;
    bool closing_ = false;

public:
    // Lets the next close through (the application decided the window goes).
    void allowClose() { closing_ = true; }
};

} // namespace quillon::app
