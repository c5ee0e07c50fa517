#include "core/timeline/ScrubFraction.h"

#include "core/timeline/MarkerInteraction.h"
#include "core/common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

namespace {

double fractionOf(double t, double duration) {
    return std::clamp(t / duration, 0.0, 1.0);
}

} // namespace

double ScrubFraction::fraction(double x, double width, std::int64_t durationMs,
                               std::span<const std::int64_t> snapCandidatesMs, bool snapping,
                               std::optional<double> frameDurationMs, double markMagnetPixels) {
    const double raw = width > 0 ? std::clamp(x, 0.0, width) / width : 0.0;
    const double rawFraction = std::isnan(raw) ? 0.0 : raw;
    if (!snapping || durationMs < 1) return rawFraction;

    const double duration = static_cast<double>(durationMs);
    const std::int64_t t = detail::roundHalfAwaySaturating(rawFraction * duration);
    const auto candidate = ScrubSnap::nearest(snapCandidatesMs, t);

    if (width > 0 && markMagnetPixels > 0 && candidate) {
        const double reachMs = (duration / width) * markMagnetPixels;
        const double distance = std::fabs(static_cast<double>(*candidate) - static_cast<double>(t));
        if (reachMs >= distance) return fractionOf(static_cast<double>(*candidate), duration);
    }
    if (frameDurationMs && *frameDurationMs > 0) {
        const double frame = *frameDurationMs;
        const double q = std::round(static_cast<double>(t) / frame) * frame;
        return fractionOf(std::clamp(q, 0.0, duration), duration);
    }
    if (candidate) return fractionOf(static_cast<double>(*candidate), duration);
    return rawFraction;
}

std::optional<double> ScrubFraction::frameDurationMs(std::optional<double> fps) {
    if (!fps || !(*fps > 0) || !std::isfinite(*fps)) return std::nullopt;
    return 1000.0 / *fps;
}

} // namespace quillon::core
