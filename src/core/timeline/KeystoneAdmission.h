#pragma once

#include "core/timeline/KeystoneVerdict.h"

#include <cstdint>
#include <optional>

namespace quillon::core {

// Admission of clips to the background keystone sweep by their bitrate.
struct KeystoneAdmission {
    static constexpr double sweepBitrateCeilingMbps = 100;

    // Bits per second from a positive size and a positive duration.
    static std::optional<double> bitsPerSecond(std::optional<std::int64_t> fileSizeBytes,
                                               std::optional<std::int64_t> durationMs);
    // sweep up to the ceiling (inclusive), onDemand above, unknown without a bitrate.
    static KeystoneCostClass costClass(std::optional<std::int64_t> fileSizeBytes,
                                       std::optional<std::int64_t> durationMs);
    // Decode seconds per second of media, an upper bound by bitrate band.
    static std::optional<double> estimatedRealtimeRatioUpperBound(std::optional<std::int64_t> fileSizeBytes,
                                                                  std::optional<std::int64_t> durationMs);
    static std::optional<double> estimatedDecodeSecondsUpperBound(std::optional<std::int64_t> fileSizeBytes,
                                                                  std::optional<std::int64_t> durationMs);
};

} // namespace quillon::core
