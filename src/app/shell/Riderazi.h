#pragma once

#include <QColor>

namespace quillon::app {

// The dark, warm palette of the application's theme. Every colour is opaque sRGB.
class Riderazi {
public:
    Riderazi() = delete;

    static QColor ink0() { return QColor(8, 5, 3); }
    static QColor ink1() { return QColor(14, 8, 5); }
    static QColor cream() { return QColor(242, 229, 211); }
    static QColor warm() { return QColor(201, 174, 150); }
    static QColor muted() { return QColor(154, 127, 106); }
    static QColor faint() { return QColor(110, 90, 73); }
    static QColor flare() { return QColor(240, 126, 46); }
    static QColor teal3() { return QColor(122, 166, 163); }

    // The desktop offers no reduce-transparency setting; themed surfaces start with it off and take
    // the flat palette colour when it is turned on.
    static constexpr bool kSystemReduceTransparency = false;
    // The translucent stand-in for the platform's blurred material (drawn over ink1, without blur).
    static QColor material() {
        QColor colour = ink1();
        colour.setAlphaF(0.6f);
        return colour;
    }
};

} // namespace quillon::app
