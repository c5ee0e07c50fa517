#include "core/timeline/KeystoneAdmission.h"

namespace quillon::core {

std::optional<double> KeystoneAdmission::bitsPerSecond(std::optional<std::int64_t> fileSizeBytes,
                                                       std::optional<std::int64_t> durationMs) {
    if (!fileSizeBytes || *fileSizeBytes <= 0 || !durationMs || *durationMs <= 0) return std::nullopt;
    return static_cast<double>(*fileSizeBytes) * 8 / (static_cast<double>(*durationMs) / 1000);
}

KeystoneCostClass KeystoneAdmission::costClass(std::optional<std::int64_t> fileSizeBytes,
                                               std::optional<std::int64_t> durationMs) {
    const auto bps = bitsPerSecond(fileSizeBytes, durationMs);
    if (!bps) return KeystoneCostClass::unknown;
    return *bps / 1'000'000 <= sweepBitrateCeilingMbps ? KeystoneCostClass::sweep
                                                       : KeystoneCostClass::onDemand;
}

std::optional<double>
KeystoneAdmission::estimatedRealtimeRatioUpperBound(std::optional<std::int64_t> fileSizeBytes,
                                                    std::optional<std::int64_t> durationMs) {
    const auto bps = bitsPerSecond(fileSizeBytes, durationMs);
    if (!bps) return std::nullopt;
    const double mbps = *bps / 1'000'000;
    if (mbps < 50) return 0.15;
    if (mbps < 100) return 0.25;
    if (mbps < 250) return 1.5;
    return 8.0;
}

std::optional<double>
KeystoneAdmission::estimatedDecodeSecondsUpperBound(std::optional<std::int64_t> fileSizeBytes,
                                                    std::optional<std::int64_t> durationMs) {
    const auto ratio = estimatedRealtimeRatioUpperBound(fileSizeBytes, durationMs);
    if (!ratio) return std::nullopt;
    return static_cast<double>(*durationMs) / 1000 * *ratio;
}

} // namespace quillon::core
