#include "core/media/CameraSidecarValue.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <cmath>
#include <string>

namespace quillon::core {

std::optional<std::int64_t> CameraSidecarValue::toInt(std::string_view text) {
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    if (auto whole = number::parseInt(trimmed)) return whole;
    const auto value = number::parseDouble(trimmed);
    // 2^63 itself is out of range; -2^63 is in it.
    if (!value || !std::isfinite(*value) || *value < -9223372036854775808.0 || *value >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*value));
}

std::optional<double> CameraSidecarValue::toDouble(std::string_view text) {
    const std::string trimmed = text::trimmed(text);
    const auto slash = trimmed.find('/');
    if (slash == std::string::npos) return number::parseDouble(trimmed);
    const auto numerator = number::parseDouble(text::trimSpacesAndTabs(std::string_view(trimmed).substr(0, slash)));
    const auto denominator = number::parseDouble(text::trimSpacesAndTabs(std::string_view(trimmed).substr(slash + 1)));
    if (!numerator || !denominator || *denominator == 0) return std::nullopt;
    return *numerator / *denominator;
}

} // namespace quillon::core
