#include "core/multicam/MulticamTimeMapper.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

double MulticamTimeMapper::map(double s, MemberPosition source, MemberPosition target,
                               std::optional<double> targetDurationMs) {
    double r = s;
    if (!(source.offsetMs == target.offsetMs && source.driftPPM == target.driftPPM)) {
        const double g = (s + source.offsetMs) + (s / 1000) * (source.driftPPM / 1000);
        r = g - (target.offsetMs + (g / 1000) * (target.driftPPM / 1000));
    }
    if (std::isnan(r) || r < 0) r = 0;
    if (targetDurationMs) {
        const double limit = std::max(*targetDurationMs, 0.0);
        if (r > limit) r = limit;
    }
    return r;
}

} // namespace quillon::core
