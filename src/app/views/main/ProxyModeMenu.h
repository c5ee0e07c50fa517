#pragma once

#include <QColor>
#include <QMenu>

namespace quillon::app {

class LibraryViewModel;

// The toolbar's proxy playback menu: whether clips on shared storage play from proxies or originals. Its
// title and icon name the current mode ("Proxy" or "Originals"); labelColour() is the colour to draw them.
class ProxyModeMenu : public QMenu {
    Q_OBJECT

public:
    explicit ProxyModeMenu(LibraryViewModel& library, QWidget* parent = nullptr);

    QColor labelColour() const { return labelColour_; }

private:
    void refresh();

    LibraryViewModel& library_;
    QAction* preferProxy_ = nullptr;
    QAction* disableProxies_ = nullptr;
    QColor labelColour_;
};

} // namespace quillon::app
