#include "core/common/CanonicalText.h"

#include "core/common/Text.h"

namespace quillon::core::detail {

bool isAsciiText(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string canonicalForm(std::string_view s) {
    return isAsciiText(s) ? std::string(s) : text::nfc(s);
}

int canonicalCompare(std::string_view a, std::string_view b) {
    if (isAsciiText(a) && isAsciiText(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    const std::string na = text::nfc(a), nb = text::nfc(b);
    return na.compare(nb) < 0 ? -1 : (na == nb ? 0 : 1);
}

} // namespace quillon::core::detail
