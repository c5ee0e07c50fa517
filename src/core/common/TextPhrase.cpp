#include "core/common/TextPhrase.h"
#include "core/common/CharacterBreaks.h"

#include "core/common/Text.h"

#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace quillon::core::text {

namespace {

struct PhraseForm {
    std::string text;
    std::size_t letters = 0; // letter and number characters written
};

bool isAsciiAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// A character counts as a letter or number by its first code point (its base).
bool isLetterOrNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

PhraseForm phraseForm(std::string_view text) {
    const std::string lower = lowercased(text);
    PhraseForm out;
    out.text.reserve(lower.size() + 2);
    out.text.push_back(' ');
    bool lastWasSeparator = true;
    const auto separator = [&] {
        if (!lastWasSeparator) out.text.push_back(' ');
        lastWasSeparator = true;
    };

    if (isAscii(lower)) {
        // Every byte is a character (CR LF is one, and a separator either way).
        for (unsigned char c : lower) {
            if (isAsciiAlnum(c)) {
                out.text.push_back(static_cast<char>(c));
                ++out.letters;
                lastWasSeparator = false;
            } else {
                separator();
            }
        }
    } else {
        const icu::UnicodeString u =
            icu::UnicodeString::fromUTF8(icu::StringPiece(lower.data(), static_cast<int32_t>(lower.size())));
        icu::BreakIterator& breaks = detail::characterBreaks();
        breaks.setText(u);
        int32_t start = breaks.first();
        for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
            if (isLetterOrNumber(u.char32At(start))) {
                u.tempSubString(start, end - start).toUTF8String(out.text);
                ++out.letters;
                lastWasSeparator = false;
            } else {
                separator();
            }
        }
    }
    if (out.text.back() != ' ') out.text.push_back(' ');
    return out;
}

} // namespace

std::string phraseNormalized(std::string_view text) {
    return phraseForm(text).text;
}

std::size_t phraseLength(std::string_view text) {
    return phraseForm(text).letters;
}

bool containsPhrase(std::string_view normalizedText, std::string_view phrase) {
    const std::string form = phraseNormalized(phrase);
    const std::string_view inner = std::string_view(form).substr(1, form.size() > 1 ? form.size() - 2 : 0);
    if (inner.empty()) return false;
    std::string needle;
    needle.reserve(inner.size() + 2);
    needle.append(" ").append(inner).append(" ");
    return normalizedText.find(needle) != std::string_view::npos;
}

} // namespace quillon::core::text
