#pragma once

#include "core/common/Rect.h"

#include <vector>

namespace quillon::core {

// The arithmetic of a left-to-right layout that wraps its items into rows, shared by measuring and placing.
class FlowLayoutMeasurement {
public:
    FlowLayoutMeasurement() = delete;

    struct Placement {
        Point origin;
        Size size;
        bool operator==(const Placement&) const = default;
    };

    struct Result {
        std::vector<Placement> placements;
        Size total;
        bool operator==(const Result&) const = default;
    };

    // An item wider than maxWidth at the start of a row stays there unwrapped. The total width is maxWidth
    // when it is finite, else the final x (every width plus one spacing per item).
    static Result layout(const std::vector<Size>& sizes, double maxWidth, double spacing);
};

} // namespace quillon::core
