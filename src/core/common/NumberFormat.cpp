#include "core/common/NumberFormat.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace quillon::core::number {

std::string format(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return format(value);
    return fmt::format("{:.{}f}", value, decimals < 0 ? 0 : decimals);
}

std::string format(std::int64_t value) { return fmt::format("{}", value); }

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    if (*first == '+') ++first; // "+1.5" reads as 1.5, as people type it
    if (first != text.data() && first != text.data() + text.size() && *first == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    if (*first == '+') ++first;
    if (first != text.data() && first != text.data() + text.size() && *first == '-') return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace quillon::core::number
