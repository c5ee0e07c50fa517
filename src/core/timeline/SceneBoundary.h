#pragma once

#include "core/timeline/BoundaryKind.h"

#include <cstdint>

namespace quillon::core {

// One boundary found by scene detection.
struct SceneBoundary {
    std::int64_t tMs = 0;
    double score = 0;
    BoundaryKind kind = BoundaryKind::edit;

    bool operator==(const SceneBoundary&) const = default;
};

} // namespace quillon::core
