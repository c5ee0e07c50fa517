#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace quillon::core {

// A pointer position on a strip as a fraction of the clip, with optional snapping to marks and frames.
struct ScrubFraction {
    // Candidates must be ascending. The mark magnet (in points) wins over the frame grid; without a frame
    // duration the nearest candidate at any distance wins. The result is in 0...1.
    static double fraction(double x, double width, std::int64_t durationMs,
                           std::span<const std::int64_t> snapCandidatesMs, bool snapping,
                           std::optional<double> frameDurationMs, double markMagnetPixels);
    // 1000 / fps for a finite positive rate.
    static std::optional<double> frameDurationMs(std::optional<double> fps);
};

// Whether the transport overlay takes pointer events or lets them through to the scrub surface.
struct ScrubSurfacePrecedence {
    static bool overlayAcceptsPointerEvents(bool controlHeld, bool isScrubbing) {
        return !controlHeld && !isScrubbing;
    }
};

} // namespace quillon::core
