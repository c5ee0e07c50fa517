#pragma once

#include "core/palette/FieldTarget.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// What kind of value a logging field holds. Declaration order is the order of kAllFieldKinds.
enum class FieldKind {
    flag,          // "flag"
    rating,        // "rating"
    color,         // "color"
    text,          // "text"
    keywords,      // "keywords"
    select,        // "select"
    multiSelect,   // "multi_select"
    toggle,        // "toggle"
    players,       // "players"
    number,        // "number"
    date,          // "date"
    subject,       // "subject"
    aiDescription, // "ai_description"
};

inline constexpr std::array<FieldKind, 13> kAllFieldKinds{
    FieldKind::flag,         FieldKind::rating, FieldKind::color,       FieldKind::text,
    FieldKind::keywords,     FieldKind::select, FieldKind::multiSelect, FieldKind::toggle,
    FieldKind::players,      FieldKind::number, FieldKind::date,        FieldKind::subject,
    FieldKind::aiDescription};

// The persisted raw value.
std::string_view toString(FieldKind kind);
// Exactly the raw values (case-sensitive).
std::optional<FieldKind> fieldKindFromString(std::string_view raw);

std::string_view displayName(FieldKind kind);
FieldTarget defaultTarget(FieldKind kind);
bool isMultiValue(FieldKind kind);
bool usesOptions(FieldKind kind);
bool defaultAIAllowNewValues(FieldKind kind);
// True for the kinds declared after `keywords`.
constexpr bool isSpecial(FieldKind kind) {
    return static_cast<int>(kind) > static_cast<int>(FieldKind::keywords);
}

// The stored form of a value typed or suggested for a field of this kind; empty when the value is
// blank or not valid for the kind (ratings 0-5, toggles true/false, numbers in shortest form).
std::optional<std::string> normalize(FieldKind kind, std::string_view raw);

} // namespace quillon::core
