#include "app/views/logging/FlowLayout.h"

#include "app/views/logging/FieldChip.h"
#include "core/common/FlowLayoutMeasurement.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace quillon::app {

namespace {

core::FlowLayoutMeasurement::Result measure(const std::vector<QLayoutItem*>& items, double maxWidth, double spacing) {
    std::vector<core::Size> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items) {
        const QSize hint = item->sizeHint();
        sizes.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    return core::FlowLayoutMeasurement::layout(sizes, maxWidth, spacing);
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QLayoutItem*> FlowLayout::shownItems() const {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    return shown;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    return static_cast<int>(std::ceil(measure(shownItems(), inner, spacing()).total.height)) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const auto result = measure(shownItems(), std::numeric_limits<double>::infinity(), spacing());
    return QSize(static_cast<int>(std::ceil(result.total.width)) + m.left() + m.right(),
                 static_cast<int>(std::ceil(result.total.height)) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    int widest = 0;
    for (const QLayoutItem* item : shownItems()) widest = std::max(widest, item->minimumSize().width());
    const QMargins m = contentsMargins();
    return QSize(widest + m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const auto items = shownItems();
    const auto result = measure(items, inner.width(), spacing());
    for (std::size_t i = 0; i < items.size() && i < result.placements.size(); ++i) {
        const auto& p = result.placements[i];
        items[i]->setGeometry(QRect(inner.x() + static_cast<int>(p.origin.x), inner.y() + static_cast<int>(p.origin.y),
                                    static_cast<int>(p.size.width), static_cast<int>(p.size.height)));
    }
}

void FlowLayout::clear(const QList<QWidget*>& keep) {
    FieldChip::discardItems(*this, keep);
}

FlowLayout* FlowLayout::inNewWidget(QWidget* parent, int spacing) {
    return new FlowLayout(new QWidget(parent), spacing);
}

} // namespace quillon::app
