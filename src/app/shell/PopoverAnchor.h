#pragma once

#include <QRectF>

#include <optional>

namespace quillon::app {

// Where a popover attaches: the given rectangle in standard form, at least 1 × 1 point, or the whole view
// when the rectangle is missing or has a coordinate or length that is not a finite number.
class PopoverAnchor {
public:
    PopoverAnchor() = delete;

    static QRectF at(const std::optional<QRectF>& rect, const QRectF& viewBounds);
};

} // namespace quillon::app
