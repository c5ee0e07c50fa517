#include "core/library/GridOrientationSettlePolicy.h"

#include "core/library/GridOrientationMode.h"

#include <algorithm>

namespace quillon::core {

bool GridOrientationSettlePolicy::observe(std::int64_t vertical, std::int64_t horizontal, std::int64_t eligibleTotal,
                                     bool populationStable) {
    if (vertical < lastVertical || horizontal < lastHorizontal || eligibleTotal < lastEligibleTotal)
        lockedVertical = false;
    lastVertical = vertical;
    lastHorizontal = horizontal;
    lastEligibleTotal = eligibleTotal;
    if (lockedVertical) return true;
    const std::int64_t total = std::max(eligibleTotal, vertical + horizontal);
    if (total > 0 && static_cast<double>(vertical) / static_cast<double>(total) >= kPortraitShareThreshold &&
        populationStable) {
        lockedVertical = true;
        return true;
    }
    return false;
}

} // namespace quillon::core
