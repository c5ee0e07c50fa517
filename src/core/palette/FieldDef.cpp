#include "core/palette/FieldDef.h"

#include "core/common/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace quillon::core {

namespace {

bool isAsciiText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isLetterOrNumber(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// One character-break iterator per thread: creating one is costly.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) throw std::runtime_error("cannot create a character break iterator");
        return it;
    }();
    return *iterator;
}

// Collapses hyphen runs and trims hyphens at both ends.
std::string tidyHyphens(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '-' && (out.empty() || out.back() == '-')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

} // namespace

std::string FieldDef::slug(std::string_view input) {
    const std::string lower = text::lowercased(input);
    std::string kept;
    kept.reserve(lower.size());
    if (isAsciiText(lower)) {
        for (char c : lower) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                kept += c;
            else if (c == ' ' || c == '-' || c == '_')
                kept += '-';
        }
        return tidyHyphens(kept);
    }
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(lower.data(), static_cast<int32_t>(lower.size())));
    icu::BreakIterator& it = characterIterator();
    it.setText(u);
    for (int32_t start = it.first(), end = it.next(); end != icu::BreakIterator::DONE;
         start = end, end = it.next()) {
        const icu::UnicodeString cluster = u.tempSubStringBetween(start, end);
        if (isLetterOrNumber(cluster.char32At(0))) {
            cluster.toUTF8String(kept);
        } else if (cluster.length() == 1) {
            const char16_t c = cluster.charAt(0);
            if (c == u' ' || c == u'-' || c == u'_') kept += '-';
        }
    }
    it.setText(icu::UnicodeString()); // drop the reference to the local text
    return text::nfc(tidyHyphens(kept));
}

FieldDef::FieldDef(Init init)
    : key(slug(init.key)), label(std::move(init.label)), kind(init.kind), options(std::move(init.options)),
      order(init.order), target(init.target.value_or(defaultTarget(init.kind))),
      rosterBound(init.rosterBound), mirrorToTags(init.mirrorToTags),
      lookupTableID(std::move(init.lookupTableID)), hint(std::move(init.hint)),
      synonyms(std::move(init.synonyms)), aiSuggestable(init.aiSuggestable),
      confirmRequired(init.confirmRequired),
      aiAllowNewValues(init.aiAllowNewValues.value_or(defaultAIAllowNewValues(init.kind))),
      aiGuidance(std::move(init.aiGuidance)) {
    if (init.standardProperty) {
        std::string trimmed = text::trimmed(*init.standardProperty);
        if (!trimmed.empty()) standardProperty = std::move(trimmed);
    }
}

std::optional<FieldDef> FieldDef::appendingOption(std::string_view option) const {
    std::string trimmed = text::trimmed(option);
    if (trimmed.empty()) return std::nullopt;
    const std::string folded = text::caseFold(trimmed);
    for (const auto& existing : options)
        if (text::caseFold(existing) == folded) return std::nullopt;
    FieldDef copy = *this;
    copy.options.push_back(std::move(trimmed));
    return copy;
}

} // namespace quillon::core
