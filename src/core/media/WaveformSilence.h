#pragma once

#include <cmath>
#include <limits>

namespace quillon::core {

// When a channel counts as silent: its peak magnitude at or below a threshold.
struct WaveformSilence {
    static constexpr float defaultThreshold = 0.001F; // -60 dBFS

    // 20·log10(x); negative infinity for x <= 0.
    static float dBFS(float magnitude) {
        if (!(magnitude > 0)) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(20.0 * std::log10(static_cast<double>(magnitude)));
    }
};

} // namespace quillon::core
