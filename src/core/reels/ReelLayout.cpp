#include "core/reels/ReelLayout.h"

#include <algorithm>

namespace quillon::core {

std::string_view toString(ReelLayout layout) {
    return layout == ReelLayout::stringOut ? "stringOut" : "strips";
}

std::string_view label(ReelLayout layout) {
    return layout == ReelLayout::stringOut ? "String-Out" : "Strips";
}

ReelLayout reelLayoutFromPersisted(std::optional<std::string_view> persisted) {
    return persisted && *persisted == "stringOut" ? ReelLayout::stringOut : ReelLayout::strips;
}

double ReelScale::pixelsPerSecond(double rowHeight) {
    return std::max(rowHeight / rowHeightToPixelsPerSecondRatio, 1.0);
}

} // namespace quillon::core
