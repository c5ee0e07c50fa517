#pragma once

#include "app/shell/MainWindow.h"
#include "app/views/main/ContentView.h"

#include <QTest>

#include <memory>

namespace quillon::app::test {

// Puts a new main window (1280×800) showing the content over `model` on screen in `window`; returns the
// content, or null when the window did not come on screen.
inline ContentView* showMainWindow(std::unique_ptr<MainWindow>& window, LibraryViewModel& model) {
    window = std::make_unique<MainWindow>();
    auto* content = new ContentView(model, window.get());
    window->setCentralWidget(content);
    window->resize(1280, 800);
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? content : nullptr;
}

} // namespace quillon::app::test
