#include "app/views/logging/WrapLayout.h"

#include "core/common/FlowLayoutMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::app {

WrapLayout::WrapLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const {
    // One row at the items' ideal widths.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    return {width, height};
}

QSize WrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    // Rows are measured with the item spacing; the rows are then moved apart by the line spacing.
    std::vector<core::Size> sizes;
    sizes.reserve(items_.size());
    for (const QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    const double width = rect.width() > 0 ? rect.width() : std::numeric_limits<double>::infinity();
    const auto result = core::FlowLayoutMeasurement::layout(sizes, width, spacing_);
    int row = 0;
    double bottom = 0;
    for (std::size_t i = 0; i < result.placements.size(); ++i) {
        const auto& placed = result.placements[i];
        if (i > 0 && placed.origin.x == 0) ++row;
        const double y = placed.origin.y + row * (lineSpacing_ - spacing_);
        bottom = std::max(bottom, y + placed.size.height);
        if (apply)
            items_[static_cast<int>(i)]->setGeometry(QRect(rect.x() + static_cast<int>(placed.origin.x),
                                                           rect.y() + static_cast<int>(y),
                                                           static_cast<int>(placed.size.width),
                                                           static_cast<int>(placed.size.height)));
    }
    return static_cast<int>(std::ceil(bottom));
}

} // namespace quillon::app
