#pragma once

#include <cstdint>
#include <string>

namespace quillon::core::detail {

// Decimal text of a * b, exact for any two 64-bit values.
inline std::string productDecimal(std::int64_t a, std::int64_t b) {
    __extension__ using Int128 = __int128;
    __extension__ using UInt128 = unsigned __int128;
    const Int128 product = static_cast<Int128>(a) * b;
    UInt128 magnitude = product < 0 ? static_cast<UInt128>(-product) : static_cast<UInt128>(product);
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string out;
    if (product < 0) out.push_back('-');
    while (n > 0)
        out.push_back(digits[--n]);
    return out;
}

} // namespace quillon::core::detail
