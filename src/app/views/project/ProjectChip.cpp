#include "app/views/project/ProjectChip.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"

namespace quillon::app {

namespace {

QString rgba(const QColor& colour, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(opacity);
}

QString styleOf(const QString& type, const ProjectChip::Look& look) {
    QString border = QStringLiteral("none");
    if (look.outline != ProjectChip::Outline::none)
        border = QStringLiteral("1px %1 %2")
                     .arg(look.outline == ProjectChip::Outline::dashed ? "dashed" : "solid", rgba(Riderazi::flare(), 0.3));
    return QStringLiteral("%1 { background: %2; color: %3; border: %4; border-radius: 8px; padding: 2px 6px; }")
        .arg(type, rgba(look.fill, look.fillOpacity), look.foreground.name(), border);
}

void setCaptionFont(QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

} // namespace

QColor ProjectChip::secondary() {
    return Riderazi::muted();
}

QString ProjectChip::plainTooltip(const QString& text) {
    return text.isEmpty() ? text : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString ProjectChip::verbatimTitle(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* ProjectChip::label(QWidget* parent, const char* name, const QString& text, const Look& look,
                           const QString& tooltip) {
    auto* chip = new QLabel(parent);
    chip->setObjectName(name);
    chip->setTextFormat(Qt::PlainText);
    chip->setText(text);
    chip->setToolTip(plainTooltip(tooltip));
    chip->setStyleSheet(styleOf(QStringLiteral("QLabel"), look));
    setCaptionFont(chip);
    return chip;
}

QPushButton* ProjectChip::button(QWidget* parent, const char* name, const QString& text, std::string_view symbol,
                                 const Look& look, const QString& tooltip) {
    auto* chip = new QPushButton(parent);
    chip->setObjectName(name);
    chip->setFlat(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setText(verbatimTitle(text));
    if (!symbol.empty()) chip->setIcon(SymbolIcons::icon(symbol));
    chip->setIconSize(QSize(12, 12));
    chip->setToolTip(plainTooltip(tooltip));
    chip->setStyleSheet(styleOf(QStringLiteral("QPushButton"), look));
    setCaptionFont(chip);
    return chip;
}

} // namespace quillon::app
