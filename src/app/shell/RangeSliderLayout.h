#pragma once

#include <optional>

namespace quillon::app {

// The geometry of a two-thumb slider, shared by its drawing and its drag: where a value sits and which
// value a pointer position means. Thumb centres run from 12 points to width − 12, so a 16-point thumb
// never leaves the track.
struct RangeSliderLayout {
    enum class Thumb { lower, upper };

    struct Bounds {
        double lowest = 0;
        double highest = 0;
    };

    double width = 0;

    static constexpr double kHeight = 24;
    static constexpr double kThumbDiameter = 16;
    static constexpr double kTrackHeight = 4;

    // Points from the leading edge of the centre of a thumb at the fraction (clamped to 0 … 1).
    double centre(double fraction) const;
    // The value under a pointer position, snapped to the step when it is above 0 and kept in the bounds.
    double value(double position, Bounds bounds, std::optional<double> step) const;
    // The thumb a drag starting at the position moves: the nearer, or on a tie the side of the lower centre.
    static Thumb grab(double startPosition, double lowerCentre, double upperCentre);

    // (v − lowest) / span clamped to 0 … 1; 0 when the span is not positive.
    static double fraction(double value, Bounds bounds);
    // The thumbs meet but never cross, and neither leaves the bounds.
    static double movedLower(double value, double upper, Bounds bounds);
    static double movedUpper(double value, double lower, Bounds bounds);

    bool operator==(const RangeSliderLayout&) const = default;
};

} // namespace quillon::app
