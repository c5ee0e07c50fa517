#include "app/shell/RideraziScrimBackground.h"

#include "app/shell/Riderazi.h"
#include "app/shell/RideraziDither.h"

#include <QLinearGradient>
#include <QPainter>

namespace quillon::app {

namespace {
constexpr int kCell = 3;
constexpr double kGlowOpacity = 0.45;
} // namespace

RideraziScrimBackground::RideraziScrimBackground(QWidget* parent)
    : QWidget(parent),
      dither_(new RideraziDither(kCell, RideraziDitherField::divider, this)),
      reduceTransparency_(Riderazi::kSystemReduceTransparency) {
    dither_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dither_->setAdditiveOpacity(kGlowOpacity);
    dither_->lower();
    dither_->setVisible(!reduceTransparency_);
}

void RideraziScrimBackground::setReduceTransparency(bool on) {
    reduceTransparency_ = on;
    dither_->setReduceTransparency(on);
    dither_->setVisible(!on);
    update();
}

void RideraziScrimBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dither_->setGeometry(rect());
    dither_->lower();
}

void RideraziScrimBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (reduceTransparency_) {
        painter.fillRect(rect(), Riderazi::ink1());
        return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Riderazi::ink1());
    gradient.setColorAt(1, Riderazi::ink0());
    painter.fillRect(rect(), gradient);
}

} // namespace quillon::app
