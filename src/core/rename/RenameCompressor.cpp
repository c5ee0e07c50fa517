#include "core/rename/RenameCompressor.h"
#include "core/common/CharacterBreaks.h"

#include "core/common/Text.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

namespace quillon::core {

namespace {

bool isCutMark(std::string_view character) {
    return character == " " || character == "_" || character == "-";
}

std::string_view trimCutMarks(std::string_view s) {
    while (!s.empty() && isCutMark(s.substr(0, 1)))
        s.remove_prefix(1);
    while (!s.empty() && isCutMark(s.substr(s.size() - 1)))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string RenameCompressor::truncateAtWordBoundary(std::string_view input, std::int64_t maxBytes) {
    if (maxBytes < 1) return {};
    if (input.size() <= static_cast<std::uint64_t>(maxBytes)) return std::string(input);
    const std::string s = text::sanitizeUtf8(input);
    if (s.size() <= static_cast<std::uint64_t>(maxBytes)) return s;
    if (s.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long");

    const auto budget = static_cast<std::size_t>(maxBytes);
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, s.data(), static_cast<int64_t>(s.size()), &status);
    icu::BreakIterator& breaks = detail::characterBreaks();
    breaks.setText(&utext, status);
    if (U_FAILURE(status)) {
        utext_close(&utext);
        throw std::runtime_error("ICU character breaks failed");
    }
    std::size_t fits = 0;     // bytes of the whole characters that fit
    std::size_t boundary = 0; // just after the last space, "_" or "-" that fits
    std::int32_t start = breaks.first();
    for (std::int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
        const auto stop = static_cast<std::size_t>(end);
        if (stop > budget) break;
        if (isCutMark(std::string_view(s).substr(static_cast<std::size_t>(start), stop - start)))
            boundary = stop;
        fits = stop;
        start = end;
    }
    utext_close(&utext);

    const std::string_view whole(s);
    if (boundary > 0) {
        const std::string_view cut = trimCutMarks(whole.substr(0, boundary));
        if (!cut.empty()) return std::string(cut);
    }
    return std::string(trimCutMarks(whole.substr(0, fits)));
}

} // namespace quillon::core
