#include "app/views/hud/HUDPanel.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quillon::app {

HUDPanel::HUDPanel(Edge edge, int inset, std::optional<double> cornerRadius, QWidget* parent)
    : QWidget(parent), edge_(edge), inset_(inset), cornerRadius_(cornerRadius), row_(new QHBoxLayout(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    row_->setContentsMargins(16, 10, 16, 10);
    row_->setSpacing(8);
    if (parent) parent->installEventFilter(this);
}

QPixmap HUDPanel::symbolPixmap(std::string_view symbol, std::optional<QColor> tint, int size) {
    QPixmap pixmap = SymbolIcons::icon(symbol).pixmap(size, size);
    if (pixmap.isNull() || !tint) return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), *tint);
    return pixmap;
}

void HUDPanel::setBorder(std::optional<QColor> colour) {
    border_ = colour;
    update();
}

void HUDPanel::present() {
    show();
    raise();
    place();
    update();
}

void HUDPanel::place() {
    if (!parentWidget()) return;
    adjustSize();
    const QRect area = parentWidget()->rect();
    const int y = edge_ == Edge::top ? area.top() + inset_ : area.bottom() - inset_ - height();
    move(area.center().x() - width() / 2, y);
}

bool HUDPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void HUDPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = cornerRadius_.value_or(inner.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(inner, radius, radius);
    painter.fillPath(shape, Riderazi::material());
    if (!border_) return;
    QColor colour = *border_;
    colour.setAlphaF(0.45f);
    painter.setPen(QPen(colour, 1));
    painter.drawPath(shape);
}

} // namespace quillon::app
