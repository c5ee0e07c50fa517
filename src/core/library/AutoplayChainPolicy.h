#pragma once

#include <cstdint>

namespace quillon::core {

// Whether automatic playback may move on to the next clip by itself.
struct AutoplayChainPolicy {
    // Advances made without user action before autoplay stops chaining off screen.
    static constexpr std::int64_t defaultCap = 3;

    // While the selected clip is on screen the chain goes on; off screen it stops at `cap` unattended
    // advances (a negative count counts as 0).
    static bool mayAdvance(std::int64_t unattendedAdvancesSoFar, bool selectedClipIsOnScreen,
                           std::int64_t cap = defaultCap) {
        const std::int64_t count = unattendedAdvancesSoFar < 0 ? 0 : unattendedAdvancesSoFar;
        return count < cap || selectedClipIsOnScreen;
    }
};

} // namespace quillon::core
