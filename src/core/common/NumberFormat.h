#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent number text: never through the C locale.
namespace quillon::core::number {

// Shortest text that reads back as the same double ("0.1", "1e+21", "3"); "nan", "inf", "-inf".
std::string format(double value);
// Fixed number of decimals, correctly rounded ("1.50").
std::string formatFixed(double value, int decimals);
std::string format(std::int64_t value);

// Whole-text parses: leading and trailing white space is refused, as is any stray character.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInt(std::string_view text);

} // namespace quillon::core::number
