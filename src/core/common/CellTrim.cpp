#include "core/common/CellTrim.h"

#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quillon::core::detail {

namespace {

bool isCellSpace(UChar32 c) {
    return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}

} // namespace

std::string trimScalars(std::string_view input, bool (*trim)(char32_t)) {
    const std::string s = text::sanitizeUtf8(input);
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (!trim(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (!trim(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

} // namespace quillon::core::detail

namespace quillon::core::text {

std::string trimSpacesAndTabs(std::string_view input) {
    return detail::trimScalars(input,
                               [](char32_t c) { return detail::isCellSpace(static_cast<UChar32>(c)); });
}

} // namespace quillon::core::text
