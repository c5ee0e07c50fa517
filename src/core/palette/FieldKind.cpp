#include "core/palette/FieldKind.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace quillon::core {

namespace {

struct KindInfo {
    FieldKind kind;
    std::string_view raw;
    std::string_view displayName;
    FieldTarget defaultTarget;
    bool multiValue;
    bool usesOptions;
    bool aiAllowNewValues;
};

constexpr KindInfo kKinds[] = {
    {FieldKind::flag, "flag", "Flag", FieldTarget::reviewFlag, false, false, true},
    {FieldKind::rating, "rating", "Rating", FieldTarget::rating, false, false, true},
    {FieldKind::color, "color", "Color", FieldTarget::colorLabel, false, false, true},
    {FieldKind::text, "text", "Text", FieldTarget::note, false, false, true},
    {FieldKind::keywords, "keywords", "Keywords", FieldTarget::tags, true, false, true},
    {FieldKind::select, "select", "Single-select", FieldTarget::logField, false, true, false},
    {FieldKind::multiSelect, "multi_select", "Multi-select", FieldTarget::logField, true, true, false},
    {FieldKind::toggle, "toggle", "Toggle", FieldTarget::logField, false, false, true},
    {FieldKind::players, "players", "Players / people", FieldTarget::logField, true, false, false},
    {FieldKind::number, "number", "Number", FieldTarget::logField, false, false, true},
    {FieldKind::date, "date", "Date", FieldTarget::logField, false, false, true},
    {FieldKind::subject, "subject", "Subject", FieldTarget::logField, true, false, false},
    {FieldKind::aiDescription, "ai_description", "AI Description", FieldTarget::logField, false, false, true},
};

const KindInfo& info(FieldKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

constexpr std::string_view kTargetRaw[] = {"review_flag", "rating", "color_label",
                                           "note",        "tags",   "log_field"};

// Base-10 signed integer: optional sign, one or more ASCII digits, nothing else; overflow fails.
std::optional<std::int64_t> parseStrictInteger(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(s[i] - '0');
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                     : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The C locale's strtod (decimal, hexadecimal, exponents, inf, nan), whole text consumed, independent
// of the process locale.
std::optional<double> parseCDouble(const std::string& s) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (s.empty() || !cLocale) return std::nullopt;
    char* end = nullptr;
    const double value = ::strtod_l(s.c_str(), &end, cLocale);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return value;
}

} // namespace

std::string_view toString(FieldKind kind) {
    return info(kind).raw;
}

std::optional<FieldKind> fieldKindFromString(std::string_view raw) {
    for (const auto& k : kKinds)
        if (k.raw == raw) return k.kind;
    return std::nullopt;
}

std::string_view displayName(FieldKind kind) {
    return info(kind).displayName;
}
FieldTarget defaultTarget(FieldKind kind) {
    return info(kind).defaultTarget;
}
bool isMultiValue(FieldKind kind) {
    return info(kind).multiValue;
}
bool usesOptions(FieldKind kind) {
    return info(kind).usesOptions;
}
bool defaultAIAllowNewValues(FieldKind kind) {
    return info(kind).aiAllowNewValues;
}

std::string_view toString(FieldTarget target) {
    return kTargetRaw[static_cast<std::size_t>(target)];
}

std::optional<FieldTarget> fieldTargetFromString(std::string_view raw) {
    for (FieldTarget t : kAllFieldTargets)
        if (toString(t) == raw) return t;
    return std::nullopt;
}

std::optional<std::string> normalize(FieldKind kind, std::string_view raw) {
    std::string value = text::trimmed(raw);
    if (value.empty()) return std::nullopt;
    switch (kind) {
    case FieldKind::rating: {
        const auto n = parseStrictInteger(value);
        if (!n || *n < 0 || *n > 5) return std::nullopt;
        return std::to_string(*n);
    }
    case FieldKind::toggle: {
        const std::string lower = text::lowercased(value);
        for (std::string_view yes : {"true", "1", "on", "yes", "y"})
            if (lower == yes) return std::string("true");
        for (std::string_view no : {"false", "0", "off", "no", "n"})
            if (lower == no) return std::string("false");
        return std::nullopt;
    }
    case FieldKind::number: {
        const auto d = parseCDouble(value);
        if (!d) return std::nullopt;
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15)
            return number::format(static_cast<std::int64_t>(*d));
        return number::format(*d);
    }
    default:
        return value;
    }
}

} // namespace quillon::core
