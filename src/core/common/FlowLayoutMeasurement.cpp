#include "core/common/FlowLayoutMeasurement.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

FlowLayoutMeasurement::Result FlowLayoutMeasurement::layout(const std::vector<Size>& sizes, double maxWidth,
                                                            double spacing) {
    Result result;
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    for (const Size& size : sizes) {
        if (x > 0 && x + size.width > maxWidth) {
            x = 0;
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        result.placements.push_back({{x, y}, size});
        x += size.width + spacing;
        rowHeight = std::max(rowHeight, size.height);
    }
    result.total = {std::isfinite(maxWidth) ? maxWidth : x, y + rowHeight};
    return result;
}

} // namespace quillon::core
