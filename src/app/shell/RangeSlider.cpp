#include "app/shell/RangeSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillon::app {

namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

RangeSlider::RangeSlider(RangeSliderLayout::Bounds bounds, std::optional<double> step, QWidget* parent)
    : QWidget(parent), bounds_(bounds), step_(step), lowerValue_(bounds.lowest), upperValue_(bounds.highest) {
    setFixedHeight(static_cast<int>(RangeSliderLayout::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize RangeSlider::sizeHint() const {
    return {160, static_cast<int>(RangeSliderLayout::kHeight)};
}

QSize RangeSlider::minimumSizeHint() const {
    return {0, static_cast<int>(RangeSliderLayout::kHeight)};
}

void RangeSlider::setLowerValue(double value) {
    if (value == lowerValue_) return;
    lowerValue_ = value;
    update();
    emit lowerValueChanged(value);
}

void RangeSlider::setUpperValue(double value) {
    if (value == upperValue_) return;
    upperValue_ = value;
    update();
    emit upperValueChanged(value);
}

void RangeSlider::dragTo(double position) {
    const RangeSliderLayout geometry = layout();
    if (!grabbed_) {
        grabbed_ = RangeSliderLayout::grab(dragStart_, geometry.centre(RangeSliderLayout::fraction(lowerValue_, bounds_)),
                                           geometry.centre(RangeSliderLayout::fraction(upperValue_, bounds_)));
    }
    const double value = geometry.value(position, bounds_, step_);
    if (*grabbed_ == RangeSliderLayout::Thumb::lower)
        setLowerValue(RangeSliderLayout::movedLower(value, upperValue_, bounds_));
    else
        setUpperValue(RangeSliderLayout::movedUpper(value, lowerValue_, bounds_));
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragStart_ = event->position().x();
    grabbed_.reset();
    dragTo(dragStart_);
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !grabbed_) return QWidget::mouseMoveEvent(event);
    dragTo(event->position().x());
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    grabbed_.reset();
}

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RangeSliderLayout geometry = layout();
    const double w = std::max(geometry.width, 0.0);
    const double midY = RangeSliderLayout::kHeight / 2;
    const double track = RangeSliderLayout::kTrackHeight;
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    auto capsule = [&](double x, double width, const QColor& colour) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, midY - track / 2, width, track), track / 2, track / 2);
        painter.fillPath(path, colour);
    };
    capsule(0, w, withAlpha(secondary, 0.3));
    const double lowerCentre = geometry.centre(RangeSliderLayout::fraction(lowerValue_, bounds_));
    const double upperCentre = geometry.centre(RangeSliderLayout::fraction(upperValue_, bounds_));
    capsule(lowerCentre, std::max(upperCentre - lowerCentre, 0.0), palette().color(QPalette::Highlight));

    const double radius = RangeSliderLayout::kThumbDiameter / 2;
    for (double centre : {lowerCentre, upperCentre}) {
        const QRectF thumb(centre - radius, midY - radius, 2 * radius, 2 * radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::black, 0.18));
        painter.drawEllipse(thumb.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75));
        painter.setBrush(Qt::white);
        painter.setPen(QPen(withAlpha(secondary, 0.4), 0.5));
        painter.drawEllipse(thumb.adjusted(0.25, 0.25, -0.25, -0.25));
    }
}

} // namespace quillon::app
