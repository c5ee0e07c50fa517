#pragma once

#include "core/common/Rect.h"

#include <optional>

namespace quillon::core {

// A rectangle dragged over the player versus a rectangle of the picture. View rectangles have y down;
// normalised picture rectangles are 0...1 of the fitted picture with y up (origin bottom-left).
struct MarqueeGeometry {
    // The picture fitted inside the container, aspect kept and centred; the empty rectangle when any
    // size is not positive.
    static Rect fittedRect(Size contentSize, Size container);
    // The part of the drag over the picture, normalised; empty when it misses the picture or is
    // narrower or lower than minSidePx.
    static std::optional<Rect> normalizedRect(Rect drag, Size contentSize, Size container, double minSidePx);
    // A normalised rectangle back in view coordinates (no clamping).
    static Rect viewRect(Rect normalized, Size contentSize, Size container);
};

} // namespace quillon::core
