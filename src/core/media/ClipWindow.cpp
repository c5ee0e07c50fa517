#include "core/media/ClipWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::core {

namespace {

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return out;
}

double clampUnit(double f) {
    if (std::isnan(f)) return 0;
    return std::clamp(f, 0.0, 1.0);
}

} // namespace

std::optional<ClipWindow> ClipWindow::make(std::int64_t startMs, std::int64_t endMs) {
    if (startMs < 0 || startMs >= endMs) return std::nullopt;
    return ClipWindow(startMs, endMs);
}

std::int64_t ClipWindow::localMs(std::int64_t parentMs) const {
    return std::clamp<std::int64_t>(saturatingSub(parentMs, startMs_), 0, spanMs());
}

std::int64_t ClipWindow::parentMs(std::int64_t localMs) const {
    return startMs_ + std::clamp<std::int64_t>(localMs, 0, spanMs());
}

double ClipWindow::parentSeconds(double localFraction) const {
    return startSeconds() + clampUnit(localFraction) * static_cast<double>(spanMs()) / 1000.0;
}

double ClipWindow::localFraction(double parentSeconds) const {
    const auto span = spanMs();
    if (span <= 0) return 0;
    return clampUnit((parentSeconds * 1000.0 - static_cast<double>(startMs_)) / static_cast<double>(span));
}

std::optional<std::pair<std::int64_t, std::int64_t>> ClipWindow::clippedLocalSpan(std::int64_t fromMs,
                                                                                  std::int64_t toMs) const {
    const std::int64_t lo = std::max(fromMs, startMs_);
    const std::int64_t hi = std::min(toMs, endMs_);
    if (lo >= hi) return std::nullopt;
    return std::pair{std::clamp<std::int64_t>(lo - startMs_, 0, spanMs()),
                     std::clamp<std::int64_t>(hi - startMs_, 0, spanMs())};
}

} // namespace quillon::core
