#include "app/shell/RivivoruDazezida.h"

#include "app/shell/Riderazi.h"

#include <QEasingCurve>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillon::app {

// Draws the border above the content; the pointer passes through it.
class RivivoruDazezida::Border : public QWidget {
public:
    explicit Border(RivivoruDazezida& owner) : QWidget(&owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Riderazi::teal3();
        colour.setAlphaF(static_cast<float>(kStrokeOpacity * owner_.emphasis_));
        QPen pen(colour, owner_.lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the line so the stroke lies inside the edge.
        const double inset = owner_.lineWidth_ / 2;
        const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const double radius = std::max(owner_.cornerRadius_ - inset, 0.0);
        painter.drawRoundedRect(inner, radius, radius);
    }

private:
    RivivoruDazezida& owner_;
};

RivivoruDazezida::RivivoruDazezida(QWidget* content, double cornerRadius, double lineWidth, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), lineWidth_(lineWidth), animation_(new QVariantAnimation(this)),
      border_(new Border(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        emphasis_ = value.toDouble();
        update();
        border_->update();
    });
    border_->raise();
}

void RivivoruDazezida::setOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    animation_->stop();
    animation_->setStartValue(emphasis_);
    animation_->setEndValue(on ? 1.0 : 0.0);
    animation_->start();
}

void RivivoruDazezida::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    border_->setGeometry(rect());
    border_->raise();
}

QPainterPath RivivoruDazezida::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    return path;
}

void RivivoruDazezida::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = Riderazi::teal3();
    colour.setAlphaF(static_cast<float>(kFillOpacity * emphasis_));
    painter.fillPath(shape(), colour);
}

} // namespace quillon::app
