#include "app/shell/PopoverAnchor.h"

#include <algorithm>
#include <cmath>

namespace quillon::app {

QRectF PopoverAnchor::at(const std::optional<QRectF>& rect, const QRectF& viewBounds) {
    if (!rect) return viewBounds;
    for (double v : {rect->x(), rect->y(), rect->width(), rect->height()})
        if (!std::isfinite(v)) return viewBounds;
    const QRectF standard = rect->normalized();
    return {standard.x(), standard.y(), std::max(standard.width(), 1.0), std::max(standard.height(), 1.0)};
}

} // namespace quillon::app
