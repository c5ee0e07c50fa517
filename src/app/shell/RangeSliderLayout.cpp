#include "app/shell/RangeSliderLayout.h"

#include <algorithm>
#include <cmath>

namespace quillon::app {

namespace {

double clampUnit(double f) {
    return std::clamp(f, 0.0, 1.0);
}

double clampTo(double v, RangeSliderLayout::Bounds bounds) {
    return std::min(std::max(v, bounds.lowest), bounds.highest);
}

} // namespace

double RangeSliderLayout::centre(double fraction) const {
    return std::min(width / 2, 12.0) + std::max(width - 24, 0.0) * clampUnit(fraction);
}

double RangeSliderLayout::fraction(double value, Bounds bounds) {
    const double span = bounds.highest - bounds.lowest;
    if (!(span > 0)) return 0;
    return clampUnit((value - bounds.lowest) / span);
}

double RangeSliderLayout::value(double position, Bounds bounds, std::optional<double> step) const {
    const double travel = width - 24;
    const double f = travel > 0 ? clampUnit((position - std::min(width / 2, 12.0)) / travel) : 0.0;
    const double span = bounds.highest - bounds.lowest;
    double v = span > 0 ? bounds.lowest + f * span : bounds.lowest;
    if (step && *step > 0) {
        v = bounds.lowest + *step * std::round((v - bounds.lowest) / *step);
        v = clampTo(v, bounds);
    }
    return v;
}

RangeSliderLayout::Thumb RangeSliderLayout::grab(double startPosition, double lowerCentre, double upperCentre) {
    const double toLower = std::abs(startPosition - lowerCentre);
    const double toUpper = std::abs(startPosition - upperCentre);
    if (toLower < toUpper) return Thumb::lower;
    if (toUpper < toLower) return Thumb::upper;
    return startPosition < lowerCentre ? Thumb::lower : Thumb::upper;
}

double RangeSliderLayout::movedLower(double value, double upper, Bounds bounds) {
    return std::min(std::max(value, bounds.lowest), clampTo(upper, bounds));
}

double RangeSliderLayout::movedUpper(double value, double lower, Bounds bounds) {
    return std::min(std::max(value, clampTo(lower, bounds)), bounds.highest);
}

} // namespace quillon::app
