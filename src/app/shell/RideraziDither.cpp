#include "app/shell/RideraziDither.h"

#include "app/shell/Riderazi.h"

#include <QPainter>

#include <cmath>

namespace quillon::app {

RideraziDither::RideraziDither(int cell, RideraziDitherField field, QWidget* parent)
    : QWidget(parent), cell_(cell), field_(field), reduceTransparency_(Riderazi::kSystemReduceTransparency) {}

void RideraziDither::setReduceTransparency(bool on) {
    reduceTransparency_ = on;
    regenerate();
    update();
}

void RideraziDither::setAdditiveOpacity(double opacity) {
    additiveOpacity_ = opacity;
    update();
}

int RideraziDither::finitePixels(double length) {
    if (!std::isfinite(length) || !(length > 0)) return 0;
    return static_cast<int>(std::round(std::min(length, 100000.0)));
}

void RideraziDither::regenerate() {
    const Key key{finitePixels(width()), finitePixels(height()), cell_};
    if (reduceTransparency_ || key.w < 2 || key.h < 2) return;
    if (!image_.isNull() && renderedKey_ == key) return;
    if (auto rendered = RideraziDitherRenderer::makeImage(key.w, key.h, key.cell, RideraziDitherRenderer::function(field_))) {
        image_ = std::move(*rendered);
        renderedKey_ = key;
        ++renderCount_;
    }
}

void RideraziDither::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    regenerate();
}

void RideraziDither::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    regenerate();
}

void RideraziDither::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool showBitmap = !reduceTransparency_ && !image_.isNull();
    if (additiveOpacity_) {
        painter.setOpacity(*additiveOpacity_);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    if (!showBitmap) {
        painter.fillRect(rect(), Riderazi::ink0());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(QRectF(rect()), image_);
}

} // namespace quillon::app
