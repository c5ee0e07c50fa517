#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::core {

// The rank of the producer of a derived artefact (screen text found in a clip); stored by raw value.
enum class ArtifactTier : std::int64_t {
    metadataScan = 0,
    onDeviceModel = 1,
    cloudModel = 2,
};

// Any stored integer read back as the nearest tier: below 0 is metadataScan, above 2 is cloudModel.
constexpr ArtifactTier artifactTierClamping(std::int64_t raw) {
    if (raw <= 0) return ArtifactTier::metadataScan;
    if (raw >= 2) return ArtifactTier::cloudModel;
    return ArtifactTier::onDeviceModel;
}

constexpr std::int64_t rawValue(ArtifactTier tier) {
    return static_cast<std::int64_t>(tier);
}

} // namespace quillon::core
