#include "core/timeline/ClipSections.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace quillon::core {

namespace {

// a + b and a - b clamped to the 64-bit range.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return out;
}

} // namespace

std::vector<std::int64_t>
ClipSections::boundariesMs(const std::vector<std::int64_t>& markerTimesMs,
                           const std::vector<std::pair<std::int64_t, std::int64_t>>& segmentRangesMs) {
    std::vector<std::int64_t> out;
    std::unordered_set<std::int64_t> seen;
    const auto take = [&](std::int64_t t) {
        if (t >= 0 && seen.insert(t).second) out.push_back(t);
    };
    for (std::int64_t t : markerTimesMs)
        take(t);
    for (const auto& [in, outPoint] : segmentRangesMs) {
        take(in);
        take(outPoint);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::int64_t> ClipSections::nextBoundaryMs(const std::vector<std::int64_t>& boundaries,
                                                         std::int64_t fromMs, bool forward,
                                                         std::int64_t graceMs) {
    if (forward) {
        const std::int64_t limit = saturatingAdd(fromMs, graceMs);
        for (std::int64_t b : boundaries)
            if (b > limit) return b;
        return std::nullopt;
    }
    const std::int64_t limit = saturatingSub(fromMs, graceMs);
    for (auto it = boundaries.rbegin(); it != boundaries.rend(); ++it)
        if (*it < limit) return *it;
    return std::nullopt;
}

} // namespace quillon::core
