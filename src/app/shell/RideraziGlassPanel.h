#pragma once

#include <QWidget>

namespace quillon::app {

// A panel background for windows and lists: ink1 under the translucent material, or flat ink1 with
// reduce transparency. The content goes in the widget's layout.
class RideraziGlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit RideraziGlassPanel(QWidget* parent = nullptr);

    void setReduceTransparency(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool reduceTransparency_;
};

} // namespace quillon::app
