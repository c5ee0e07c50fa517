#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// The user's choice of grid cell orientation: chosen from the clips, always 16:9 or always 9:16.
enum class GridOrientationMode { auto_, widescreen, vertical };

inline constexpr std::string_view kGridOrientationPersistenceKey = "Quillon.gridOrientation";

// "auto", "widescreen" or "vertical".
std::string_view toString(GridOrientationMode mode);
// "widescreen" and "vertical" are their cases; a missing or any other text is `auto_`.
GridOrientationMode gridOrientationModeFromPersisted(std::optional<std::string_view> text);

} // namespace quillon::core
