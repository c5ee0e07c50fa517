#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace quillon::core::detail {

// Nearest integer, halves away from zero (2.5 -> 3, -0.5 -> -1); empty for NaN and for values outside
// the signed 64-bit range.
inline std::optional<std::int64_t> roundHalfAway(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

// As roundHalfAway, saturating at the ends of the range; NaN gives 0.
inline std::int64_t roundHalfAwaySaturating(double value) {
    if (std::isnan(value)) return 0;
    if (const auto r = roundHalfAway(value)) return *r;
    return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace quillon::core::detail
