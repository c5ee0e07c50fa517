#pragma once

#include <cstdint>

namespace quillon::core {

// The automatic grid orientation made stable: once portrait cells are chosen on a stable population
// they stay while the counts only grow; any shrinking count starts over.
struct GridOrientationSettlePolicy {
    bool lockedVertical = false;
    std::int64_t lastVertical = 0;
    std::int64_t lastHorizontal = 0;
    std::int64_t lastEligibleTotal = 0;

    bool operator==(const GridOrientationSettlePolicy&) const = default;

    void reset() { *this = GridOrientationSettlePolicy{}; }
    // True for portrait cells. `eligibleTotal` counts the clips that could have an aspect; portrait
    // needs two thirds of them (or of the known aspects, when more) and a population that stopped changing.
    bool observe(std::int64_t vertical, std::int64_t horizontal, std::int64_t eligibleTotal, bool populationStable);
};

} // namespace quillon::core
