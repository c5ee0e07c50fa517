#include "core/timeline/MarqueeGeometry.h"

#include <algorithm>

namespace quillon::core {

Rect MarqueeGeometry::fittedRect(Size content, Size container) {
    if (!(content.width > 0) || !(content.height > 0) || !(container.width > 0) || !(container.height > 0))
        return {};
    const double s = std::min(container.width / content.width, container.height / content.height);
    const double w = content.width * s;
    const double h = content.height * s;
    return {(container.width - w) / 2, (container.height - h) / 2, w, h};
}

std::optional<Rect> MarqueeGeometry::normalizedRect(Rect drag, Size contentSize, Size container,
                                                    double minSidePx) {
    const Rect f = fittedRect(contentSize, container);
    if (!(f.width > 0) || !(f.height > 0)) return std::nullopt;

    const Rect d = drag.standardized();
    const double minX = std::max(d.minX(), f.minX());
    const double minY = std::max(d.minY(), f.minY());
    const double maxX = std::min(d.maxX(), f.maxX());
    const double maxY = std::min(d.maxY(), f.maxY());
    // Only a true overlap (positive area) counts; NaN fails every comparison.
    if (!(maxX > minX) || !(maxY > minY)) return std::nullopt;
    const Rect t{minX, minY, maxX - minX, maxY - minY};
    if (t.width < minSidePx || t.height < minSidePx) return std::nullopt;

    const double x = (t.minX() - f.minX()) / f.width;
    const double y = 1 - (t.minY() - f.minY()) / f.height - t.height / f.height;
    const double w = t.width / f.width;
    const double h = t.height / f.height;
    return Rect{std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0), std::min(w, 1.0), std::min(h, 1.0)};
}

Rect MarqueeGeometry::viewRect(Rect n, Size contentSize, Size container) {
    Rect f = fittedRect(contentSize, container);
    if (!(f.width > 0) || !(f.height > 0)) f = {};
    return {f.minX() + n.x * f.width, f.minY() + (1 - n.y - n.height) * f.height, n.width * f.width,
            n.height * f.height};
}

} // namespace quillon::core
