#include "core/library/GridOrientationMode.h"

namespace quillon::core {

std::string_view toString(GridOrientationMode mode) {
    switch (mode) {
    case GridOrientationMode::auto_:
        return "auto";
    case GridOrientationMode::widescreen:
        return "widescreen";
    case GridOrientationMode::vertical:
        return "vertical";
    }
    return "auto";
}

std::optional<GridOrientationMode> gridOrientationModeFromString(std::string_view text) {
    for (GridOrientationMode mode : allGridOrientationModes)
        if (toString(mode) == text) return mode;
    return std::nullopt;
}

GridOrientationMode gridOrientationModeFromPersisted(std::optional<std::string_view> text) {
    if (!text) return GridOrientationMode::auto_;
    return gridOrientationModeFromString(*text).value_or(GridOrientationMode::auto_);
}

std::string_view label(GridOrientationMode mode) {
    switch (mode) {
    case GridOrientationMode::auto_:
        return "Auto";
    case GridOrientationMode::widescreen:
        return "16:9";
    case GridOrientationMode::vertical:
        return "9:16";
    }
    return "Auto";
}

bool resolvedOrientation(GridOrientationMode mode, std::int64_t verticalCount, std::int64_t horizontalCount) {
    switch (mode) {
    case GridOrientationMode::widescreen:
        return false;
    case GridOrientationMode::vertical:
        return true;
    case GridOrientationMode::auto_:
        break;
    }
    const std::int64_t total = verticalCount + horizontalCount;
    return total > 0 && static_cast<double>(verticalCount) / static_cast<double>(total) >= kPortraitShareThreshold;
}

} // namespace quillon::core
