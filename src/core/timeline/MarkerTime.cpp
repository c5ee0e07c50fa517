#include "core/timeline/MarkerTime.h"

#include "core/timeline/detail/DecimalText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::core {

namespace {

std::int64_t roundSaturating(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(value);
}

} // namespace

MarkerTime::Rate MarkerTime::timebase(std::optional<double> fps) {
    return usableTimebase(fps).value_or(Rate{});
}

std::optional<MarkerTime::Rate> MarkerTime::usableTimebase(std::optional<double> fps) {
    if (!fps || !(*fps > 0) || !std::isfinite(*fps)) return std::nullopt;
    const double r = std::round(*fps * 1000) / 1000;
    if (std::fabs(r - 23.976) < 0.005) return Rate{24000, 1001};
    if (std::fabs(r - 29.97) < 0.005) return Rate{30000, 1001};
    if (std::fabs(r - 59.94) < 0.005) return Rate{60000, 1001};
    const double whole = std::round(r);
    if (!(whole < 9223372036854775808.0)) return std::nullopt;
    return Rate{std::max<std::int64_t>(static_cast<std::int64_t>(whole), 1), 1};
}

std::int64_t MarkerTime::nominalRate(std::int64_t num, std::int64_t den) {
    if (num <= 0 || den <= 0) return 1;
    const std::int64_t quotient = num / den;
    const std::int64_t remainder = num % den;
    // Exact rounding, halves up (both are positive): remainder / den >= 1/2.
    const std::int64_t rounded = quotient + (remainder >= den - remainder ? 1 : 0);
    return rounded < 1 ? 1 : rounded;
}

std::int64_t MarkerTime::frames(std::int64_t tMs, std::int64_t num, std::int64_t den) {
    if (num <= 0 || den <= 0) return 0;
    return roundSaturating(static_cast<double>(tMs) * static_cast<double>(num) /
                           (static_cast<double>(den) * 1000.0));
}

std::int64_t MarkerTime::ms(std::int64_t frames, std::int64_t num, std::int64_t den) {
    if (num <= 0 || den <= 0) return 0;
    return roundSaturating(static_cast<double>(frames) * 1000.0 * static_cast<double>(den) /
                           static_cast<double>(num));
}

std::string MarkerTime::rationalSeconds(std::int64_t tMs, std::int64_t num, std::int64_t den) {
    return detail::productDecimal(frames(tMs, num, den), den) + "/" + std::to_string(num) + "s";
}

std::string MarkerTime::frameRateAttribute(std::int64_t num, std::int64_t den) {
    if (den == 1) return fmt::format("f{}", num);
    return fmt::format("f{}s{}", num, den);
}

} // namespace quillon::core
