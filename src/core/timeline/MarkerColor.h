#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The colour of a marker (segments use the same set). Declaration order is the order offered to people.
enum class MarkerColor { green, red, purple, orange, yellow, white, blue, cyan };

inline constexpr std::array<MarkerColor, 8> kAllMarkerColors{
    MarkerColor::green,  MarkerColor::red,   MarkerColor::purple, MarkerColor::orange,
    MarkerColor::yellow, MarkerColor::white, MarkerColor::blue,   MarkerColor::cyan};
inline constexpr MarkerColor kDefaultMarkerColor = MarkerColor::green;

std::string_view toString(MarkerColor color);
// The grading application's name for the colour: orange is "Sand", white "Cream", the others their own
// name capitalised.
std::string_view resolveName(MarkerColor color);
// Exact, case-sensitive match of a raw value.
std::optional<MarkerColor> markerColorFromString(std::string_view text);
// Lenient reading of stored or typed text: lower-cased, then matched; anything else is the default.
MarkerColor resolveMarkerColor(std::string_view text);

// The raw value; decoding accepts only the exact lower-case texts (DecodingError otherwise).
void to_json(nlohmann::json& j, MarkerColor color);
void from_json(const nlohmann::json& j, MarkerColor& color);

} // namespace quillon::core
