#include "core/timeline/MarkerColor.h"

#include "core/common/DecodingError.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quillon::core {

namespace {

constexpr std::array<std::string_view, 8> kRaw{"green",  "red",   "purple", "orange",
                                               "yellow", "white", "blue",   "cyan"};
constexpr std::array<std::string_view, 8> kResolveNames{"Green",  "Red",   "Purple", "Sand",
                                                        "Yellow", "Cream", "Blue",   "Cyan"};

} // namespace

std::string_view toString(MarkerColor color) {
    return kRaw[static_cast<std::size_t>(color)];
}

std::string_view resolveName(MarkerColor color) {
    return kResolveNames[static_cast<std::size_t>(color)];
}

std::optional<MarkerColor> markerColorFromString(std::string_view text) {
    for (MarkerColor color : kAllMarkerColors)
        if (toString(color) == text) return color;
    return std::nullopt;
}

MarkerColor resolveMarkerColor(std::string_view text) {
    return markerColorFromString(text::lowercased(text)).value_or(kDefaultMarkerColor);
}

void to_json(nlohmann::json& j, MarkerColor color) {
    j = std::string(toString(color));
}

void from_json(const nlohmann::json& j, MarkerColor& color) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("marker colour is not a string");
    const auto parsed = markerColorFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a marker colour: " + j.get<std::string>());
    color = *parsed;
}

} // namespace quillon::core
