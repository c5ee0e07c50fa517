#include "app/views/logging/FieldChip.h"

#include "app/shell/SymbolIcons.h"
#include "app/shell/Riderazi.h"
#include "app/views/project/ProjectChip.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QToolButton>

namespace quillon::app {

QString FieldChip::rgba(const QColor& colour, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(opacity);
}

void FieldChip::discard(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void FieldChip::discardItems(QLayout& layout, const QList<QWidget*>& keep) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && !keep.contains(widget)) discard(widget);
        delete item;
    }
}

void FieldChip::setCaption(QWidget* widget, double scale) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    widget->setFont(font);
}

QToolButton* FieldChip::symbolButton(QWidget* parent, const char* name, std::string_view symbol, const QString& help,
                                     std::function<void()> onClick) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setIconSize(QSize(9, 9));
    button->setToolTip(ProjectChip::plainTooltip(help));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::clicked, button, [run = std::move(onClick)] {
        if (run) run();
    });
    return button;
}

QWidget* FieldChip::withActions(QWidget* parent, const QString& text, const QColor& tint, double fillOpacity,
                                const std::vector<Action>& actions, bool semibold) {
    auto* chip = new QWidget(parent);
    chip->setObjectName("chip");
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("#chip { background: %1; border-radius: 8px; } QLabel { color: %2; }")
                            .arg(rgba(tint, fillOpacity), tint.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(3);
    auto* label = new QLabel(text, chip);
    label->setObjectName("chipText");
    label->setTextFormat(Qt::PlainText);
    setCaption(label, 0.8);
    if (semibold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    row->addWidget(label);
    for (const Action& action : actions) row->addWidget(symbolButton(chip, action.name, action.symbol, action.help, action.run));
    return chip;
}

QPushButton* FieldChip::option(QWidget* parent, const QString& title, bool active, const QColor& tint,
                               std::function<void()> onClick) {
    auto* chip = new QPushButton(ProjectChip::verbatimTitle(title), parent);
    chip->setObjectName("optionChip");
    chip->setFlat(true);
    chip->setProperty("active", active);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; "
                                       "padding: 3px 8px; }")
                            .arg(rgba(tint, active ? 0.28 : 0.1), active ? tint.name() : Riderazi::muted().name(),
                                 rgba(tint, active ? 0.7 : 0.0)));
    setCaption(chip);
    QObject::connect(chip, &QPushButton::clicked, chip, [run = std::move(onClick)] {
        if (run) run();
    });
    return chip;
}

QPushButton* FieldChip::textButton(QWidget* parent, const char* name, const QString& title, const QColor& colour,
                                   double fillOpacity, const QString& help, std::function<void()> onClick) {
    auto* button = new QPushButton(ProjectChip::verbatimTitle(title), parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(ProjectChip::plainTooltip(help));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                         "padding: 2px 6px; font-weight: 500; }")
                              .arg(rgba(colour, fillOpacity), rgba(colour, fillOpacity > 0 ? 0.7 : 1.0)));
    setCaption(button, 0.8);
    QObject::connect(button, &QPushButton::clicked, button, [run = std::move(onClick)] {
        if (run) run();
    });
    return button;
}

} // namespace quillon::app
