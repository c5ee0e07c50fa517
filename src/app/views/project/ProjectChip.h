#pragma once

#include <QColor>
#include <QPushButton>
#include <QLabel>
#include <QString>

#include <string_view>

namespace quillon::app {

// The capsule chips of the project header: caption text on a tinted capsule, outside text kept plain.
class ProjectChip {
public:
    ProjectChip() = delete;

    enum class Outline { none, solid, dashed };
    struct Look {
        QColor fill;
        double fillOpacity = 0.12;
        QColor foreground;
        Outline outline = Outline::none;
    };

    // A label chip; `symbol` (may be empty) is drawn before the text.
    static QLabel* label(QWidget* parent, const char* name, const QString& text, const Look& look,
                         const QString& tooltip = {});
    // A flat button chip; the whole capsule is the hit area.
    static QPushButton* button(QWidget* parent, const char* name, const QString& text, std::string_view symbol,
                               const Look& look, const QString& tooltip = {});
    // A tooltip that shows `text` exactly as written, whatever markup it holds.
    static QString plainTooltip(const QString& text);
    // A button title shown verbatim (no mnemonic).
    static QString verbatimTitle(const QString& text);
    static QColor secondary();
};

} // namespace quillon::app
