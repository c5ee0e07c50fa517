#pragma once

#include <string>
#include <string_view>

// Equality and order of ids, order keys and record texts: canonically equivalent texts are equal, and
// texts order by the Unicode scalar values of their NFC forms (byte order for ASCII).
namespace quillon::core::detail {

bool isAsciiText(std::string_view s);
// The NFC form (the text itself when it is ASCII).
std::string canonicalForm(std::string_view s);
// <0, 0 or >0.
int canonicalCompare(std::string_view a, std::string_view b);
inline bool canonicalLess(std::string_view a, std::string_view b) {
    return canonicalCompare(a, b) < 0;
}

} // namespace quillon::core::detail
