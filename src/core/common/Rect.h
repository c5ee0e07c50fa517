#pragma once

#include <algorithm>

namespace quillon::core {

// Plain geometry in view points (doubles).
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// An axis-aligned rectangle: origin and size. A rectangle with a negative width or height is not
// standardised; standardized() flips it.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxX() const { return std::max(x, x + width); }
    double maxY() const { return std::max(y, y + height); }

    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

    bool operator==(const Rect&) const = default;
};

} // namespace quillon::core
