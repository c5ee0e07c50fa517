#pragma once

#include <QImage>

#include <functional>
#include <optional>

namespace quillon::app {

// Which intensity field a dither backdrop draws.
enum class RideraziDitherField { hero, divider };

// Renders the ordered-dither glow: one pixel per cell, each pixel one of nine warm levels chosen by the
// field's intensity and an 8 × 8 Bayer threshold. Pure and deterministic.
class RideraziDitherRenderer {
public:
    RideraziDitherRenderer() = delete;

    using Intensity = std::function<double(double x, double y)>;

    static constexpr int kLevels = 9;

    // Columns = max(W / cell, 2) and rows = max(H / cell, 2) (integer division, a cell below 2 counts as 1);
    // x = column / columns and y = row / rows, y growing downwards. None when the bitmap cannot be made.
    static std::optional<QImage> makeImage(int pointWidth, int pointHeight, int cell, const Intensity& field);
    // The field's intensity at (x, y) in the unit square.
    static double intensity(RideraziDitherField field, double x, double y);
    static Intensity function(RideraziDitherField field);
    // The ramp level of an intensity at pixel (row, column).
    static int level(double value, int row, int column);
    static QColor rampColour(int level);
};

} // namespace quillon::app
