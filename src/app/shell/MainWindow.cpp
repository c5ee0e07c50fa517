#include "app/shell/MainWindow.h"

#include "app/shell/PlatformWords.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

namespace quillon::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillon"));
    setMinimumSize(1000, 620);
    resize(1280, 800);

    auto* file = menuBar()->addMenu(QStringLiteral("&File"));
    quit_ = file->addAction(QStringLiteral("Quit Quillon"));
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);

    auto* window = menuBar()->addMenu(QStringLiteral("&Window"));
    keyboardShortcuts_ = window->addAction(QStringLiteral("Keyboard Shortcuts"));
    keyboardShortcuts_->setStatusTip(QString::fromUtf8(
        "Every shortcut on one card — navigation, playback, review, Log capture, tagging, files, AI."));

    auto* help = menuBar()->addMenu(QStringLiteral("&Help"));
    saveDiagnostics_ = help->addAction(QString::fromUtf8("Save Diagnostics Report…"));
    saveDiagnostics_->setStatusTip(QString::fromStdString(PlatformWords::localize(
        "Write a folder with the session breadcrumb journal, recent playback decisions, a settings snapshot "
        "(never API keys), and this app's recent crash reports — then reveal it in Finder.")));
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        emit firstShown();
    }
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        emit firstPainted();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

} // namespace quillon::app
