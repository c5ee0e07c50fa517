#include "app/shell/RideraziDitherRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quillon::app {

namespace {

constexpr std::array<std::array<int, 8>, 8> kBayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr std::array<Rgb, RideraziDitherRenderer::kLevels> kRamp{{
    {8, 5, 3},
    {28, 13, 6},
    {58, 23, 8},
    {94, 36, 11},
    {138, 53, 14},
    {181, 74, 18},
    {214, 95, 25},
    {239, 123, 43},
    {255, 156, 69},
}};

// Past this a bitmap is not made (a 100000-point side at one pixel per point would need tens of gigabytes).
constexpr std::int64_t kMaxBitmapBytes = std::int64_t{256} << 20;

double clampedUnit(double v) {
    if (!(v >= 0)) return 0; // negative or not a number
    return std::min(v, 1.0);
}

// √(a² + b²) as written, not hypot, so the levels at the band edges are the same everywhere.
double distance(double a, double b) {
    return std::sqrt(a * a + b * b);
}

} // namespace

int RideraziDitherRenderer::level(double value, int row, int column) {
    const double bayer = kBayer[static_cast<std::size_t>(row % 8)][static_cast<std::size_t>(column % 8)];
    const double raw = std::floor(clampedUnit(value) * 8 + ((bayer + 0.5) * 0.015625 - 0.5) + 0.5);
    return static_cast<int>(std::clamp(raw, 0.0, 8.0));
}

QColor RideraziDitherRenderer::rampColour(int level) {
    const Rgb& rgb = kRamp[static_cast<std::size_t>(std::clamp(level, 0, kLevels - 1))];
    return QColor(rgb.r, rgb.g, rgb.b);
}

double RideraziDitherRenderer::intensity(RideraziDitherField field, double x, double y) {
    switch (field) {
    case RideraziDitherField::divider: {
        const double d = distance((x - 0.5) * 0.85, (y - 1.18) * 1.35);
        return 0.55 * std::pow(std::max(1 - d, 0.0), 1.3);
    }
    case RideraziDitherField::hero: {
        const double glow = 0.94 * std::pow(std::max(1 - 1.06 * distance((x - 0.5) * 1.12, (y - 1.42) * 1.28), 0.0), 1.25);
        const double flare = 0.22 * std::max(1 - distance(2 * (x - 0.9), (y - 0.02) * 2.4), 0.0);
        return std::max(glow, flare);
    }
    }
    return 0;
}

RideraziDitherRenderer::Intensity RideraziDitherRenderer::function(RideraziDitherField field) {
    return [field](double x, double y) { return intensity(field, x, y); };
}

std::optional<QImage> RideraziDitherRenderer::makeImage(int pointWidth, int pointHeight, int cell,
                                                        const Intensity& field) {
    const int c = cell < 2 ? 1 : cell;
    const int columns = std::max(pointWidth / c, 2);
    const int rows = std::max(pointHeight / c, 2);
    if (std::int64_t{columns} * rows * 4 > kMaxBitmapBytes) return std::nullopt;
    QImage image(columns, rows, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    for (int r = 0; r < rows; ++r) {
        auto* line = image.scanLine(r);
        const double y = static_cast<double>(r) / rows;
        for (int k = 0; k < columns; ++k) {
            const double x = static_cast<double>(k) / columns;
            const Rgb& rgb = kRamp[static_cast<std::size_t>(level(field(x, y), r, k))];
            std::uint8_t* pixel = line + 4 * k;
            pixel[0] = rgb.r;
            pixel[1] = rgb.g;
            pixel[2] = rgb.b;
            pixel[3] = 255;
        }
    }
    return image;
}

} // namespace quillon::app
