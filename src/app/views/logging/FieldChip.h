#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

class QLayout;
class QToolButton;

namespace quillon::app {

// The capsule chips of the field controls.
class FieldChip {
public:
    FieldChip() = delete;

    // A text with small symbol buttons after it, on a capsule filled with `tint` at `fillOpacity`.
    struct Action {
        std::string_view symbol;
        QString help;
        const char* name;
        std::function<void()> run;
    };
    static QWidget* withActions(QWidget* parent, const QString& text, const QColor& tint, double fillOpacity,
                                const std::vector<Action>& actions, bool semibold = false);
    // An option chip: tinted and outlined while active, secondary text otherwise.
    static QPushButton* option(QWidget* parent, const QString& title, bool active, const QColor& tint,
                               std::function<void()> onClick);
    // A plain text button on a faint capsule ("+2 more", "Show less").
    static QPushButton* textButton(QWidget* parent, const char* name, const QString& title, const QColor& colour,
                                   double fillOpacity, const QString& help, std::function<void()> onClick);
    static QToolButton* symbolButton(QWidget* parent, const char* name, std::string_view symbol, const QString& help,
                                     std::function<void()> onClick);
    static QString rgba(const QColor& colour, double opacity);
    // Hides, detaches and deletes later: the widget may be the sender of the click that rebuilds it.
    static void discard(QWidget* widget);
    // Takes every item out of `layout` and discards its widget, except the widgets in `keep`.
    static void discardItems(QLayout& layout, const QList<QWidget*>& keep = {});
    static void setCaption(QWidget* widget, double scale = 0.85);
};

} // namespace quillon::app
