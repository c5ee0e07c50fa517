#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string_view>

class QHBoxLayout;

namespace quillon::app {

// A heads-up panel floating over its parent, centred at the top or bottom edge: a row of items on
// the material in a rounded shape. Takes no clicks; follows the parent's size.
class HUDPanel : public QWidget {
    Q_OBJECT

public:
    enum class Edge { top, bottom };

    // `inset`: the distance from the edge; `cornerRadius` none: a capsule.
    HUDPanel(Edge edge, int inset, std::optional<double> cornerRadius, QWidget* parent);

    // The symbol's icon at `size` pixels, tinted when a colour is given; empty for an unknown symbol.
    static QPixmap symbolPixmap(std::string_view symbol, std::optional<QColor> tint, int size);

protected:
    QHBoxLayout* row() const { return row_; }
    // A 1-px border inside the edge in the colour at 45 % opacity; none without one.
    void setBorder(std::optional<QColor> colour);
    // Shows the panel above its siblings at its place.
    void present();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    Edge edge_;
    int inset_;
    std::optional<double> cornerRadius_;
    std::optional<QColor> border_;
    QHBoxLayout* row_;
};

} // namespace quillon::app
