#pragma once

#include <QWidget>

namespace quillon::app {

class RideraziDither;

// The backdrop of a sheet or popover: a vertical gradient from ink1 to ink0 with the divider glow added
// over it at 0.45 opacity (the glow ignores the pointer), or flat ink1 with reduce transparency. The
// content goes in the widget's layout.
class RideraziScrimBackground : public QWidget {
    Q_OBJECT
public:
    explicit RideraziScrimBackground(QWidget* parent = nullptr);

    void setReduceTransparency(bool on);
    RideraziDither& dither() { return *dither_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RideraziDither* dither_;
    bool reduceTransparency_;
};

} // namespace quillon::app
