#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::core {

// The user's choice of grid cell orientation: chosen from the clips, always 16:9 or always 9:16.
enum class GridOrientationMode { auto_, widescreen, vertical };

// In the order of the orientation menu.
inline constexpr std::array<GridOrientationMode, 3> allGridOrientationModes{
    GridOrientationMode::auto_, GridOrientationMode::widescreen, GridOrientationMode::vertical};

inline constexpr std::string_view kGridOrientationPersistenceKey = "Quillon.gridOrientation";

// "auto", "widescreen" or "vertical": the raw value, which is the stored form.
std::string_view toString(GridOrientationMode mode);
// The raw value's mode; none for any other text.
std::optional<GridOrientationMode> gridOrientationModeFromString(std::string_view text);
// "widescreen" and "vertical" are their cases; a missing or any other text is `auto_`.
GridOrientationMode gridOrientationModeFromPersisted(std::optional<std::string_view> text);
// The menu label: "Auto", "16:9" or "9:16".
std::string_view label(GridOrientationMode mode);

// True for portrait (9:16) cells. `auto_` chooses portrait when at least two thirds of the clips whose
// aspect is known are portrait.
bool resolvedOrientation(GridOrientationMode mode, std::int64_t verticalCount, std::int64_t horizontalCount);

// The share of portrait clips from which the grid uses portrait cells.
inline constexpr double kPortraitShareThreshold = 2.0 / 3.0;

} // namespace quillon::core
