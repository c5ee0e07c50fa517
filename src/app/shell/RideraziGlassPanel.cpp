#include "app/shell/RideraziGlassPanel.h"

#include "app/shell/Riderazi.h"

#include <QPainter>

namespace quillon::app {

RideraziGlassPanel::RideraziGlassPanel(QWidget* parent)
    : QWidget(parent), reduceTransparency_(Riderazi::kSystemReduceTransparency) {}

void RideraziGlassPanel::setReduceTransparency(bool on) {
    reduceTransparency_ = on;
    update();
}

void RideraziGlassPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Riderazi::ink1());
    if (!reduceTransparency_) painter.fillRect(rect(), Riderazi::material());
}

} // namespace quillon::app
