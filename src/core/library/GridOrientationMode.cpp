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

GridOrientationMode gridOrientationModeFromPersisted(std::optional<std::string_view> text) {
    if (text == "widescreen") return GridOrientationMode::widescreen;
    if (text == "vertical") return GridOrientationMode::vertical;
    return GridOrientationMode::auto_;
}

} // namespace quillon::core
