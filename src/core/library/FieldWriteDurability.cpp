#include "core/library/FieldWriteDurability.h"

#include <algorithm>
#include <cmath>

namespace quillon::core::FieldWriteDurability {

double RetryPolicy::delayAfter(std::int64_t attempts) const {
    return std::min(baseDelay * std::pow(2.0, static_cast<double>(std::max<std::int64_t>(attempts, 1) - 1)), maxDelay);
}

Plan plan(const std::vector<Result>& results) {
    Plan plan;
    for (const auto& result : results)
        if (result.landed) plan.sidecarIDs.push_back(result.id);
    return plan;
}

} // namespace quillon::core::FieldWriteDurability
