#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// Where a field's value is written on a clip.
enum class FieldTarget {
    reviewFlag, // "review_flag"
    rating,     // "rating"
    colorLabel, // "color_label"
    note,       // "note"
    tags,       // "tags"
    logField,   // "log_field": a log value kept per clip under the field's key
};

inline constexpr std::array<FieldTarget, 6> kAllFieldTargets{FieldTarget::reviewFlag, FieldTarget::rating,
                                                             FieldTarget::colorLabel, FieldTarget::note,
                                                             FieldTarget::tags,       FieldTarget::logField};

// The persisted raw value.
std::string_view toString(FieldTarget target);
// Exactly the raw values (case-sensitive).
std::optional<FieldTarget> fieldTargetFromString(std::string_view raw);
// True for log fields only.
constexpr bool isSpecial(FieldTarget target) {
    return target == FieldTarget::logField;
}

} // namespace quillon::core
