#include "core/common/Graphemes.h"
#include "core/common/CharacterBreaks.h"

#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quillon::core::detail {

icu::BreakIterator& characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) throw std::runtime_error("ICU character break iterator unavailable");
        return it;
    }();
    return *iterator;
}

std::vector<std::string> graphemes(std::string_view utf8) {
    std::vector<std::string> out;
    if (utf8.empty()) return out;
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(u);
    int32_t start = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
        std::string piece;
        u.tempSubString(start, end - start).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

bool isLetterOrNumber(std::string_view character) {
    if (character.empty()) return false;
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, static_cast<int32_t>(character.size()), c);
    if (c < 0) return false;
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace quillon::core::detail
