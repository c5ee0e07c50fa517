#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon::core::detail {

// The user-perceived characters of UTF-8 text, in order, each as UTF-8; invalid sequences read as U+FFFD.
std::vector<std::string> graphemes(std::string_view utf8);

// True when the character's first code point is alphabetic or has a numeric value (accented and
// non-Latin letters, digits, fractions and other numerals).
bool isLetterOrNumber(std::string_view character);

} // namespace quillon::core::detail
