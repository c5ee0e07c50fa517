#pragma once

#include <algorithm>
#include <cstdint>

namespace quillon::core {

// When the clips a walk has collected since the last flush are handed to the grid: in batches that grow
// with the grid, and at least once per flush interval.
struct ScanFlushPolicy {
    static constexpr std::int64_t baseBatch = 200;
    static constexpr std::int64_t maxBatch = 5000;
    static constexpr std::int64_t growthDivisor = 4;
    static constexpr double flushInterval = 1.0;

    // 200 below 800 clips, then a quarter of the grid, at most 5000.
    static constexpr std::int64_t flushThreshold(std::int64_t gridCount) {
        if (gridCount < baseBatch * growthDivisor) return baseBatch;
        return std::min(gridCount / growthDivisor, maxBatch);
    }

    static constexpr bool shouldFlush(std::int64_t pending, std::int64_t gridCount,
                                      double secondsSinceLastFlush) {
        if (pending <= 0) return false;
        return pending >= flushThreshold(gridCount) || secondsSinceLastFlush >= flushInterval;
    }
};

} // namespace quillon::core
