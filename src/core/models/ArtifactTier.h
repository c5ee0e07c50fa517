#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::core {

// The rank of the producer of a derived artefact (screen text found in a clip); stored by raw value and
// ordered by it.
enum class ArtifactTier : std::int64_t {
    metadataScan = 0,
    onDeviceModel = 1,
    cloudModel = 2,
};

inline constexpr std::array<ArtifactTier, 3> allArtifactTiers{ArtifactTier::metadataScan, ArtifactTier::onDeviceModel,
                                                              ArtifactTier::cloudModel};

// Any stored integer read back as the nearest tier: below 0 is metadataScan, above 2 is cloudModel.
constexpr ArtifactTier artifactTierClamping(std::int64_t raw) {
    if (raw <= 0) return ArtifactTier::metadataScan;
    if (raw >= 2) return ArtifactTier::cloudModel;
    return ArtifactTier::onDeviceModel;
}

// The tier of a raw value 0, 1 or 2; none for any other number.
constexpr std::optional<ArtifactTier> artifactTierFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<ArtifactTier>(raw);
}

constexpr std::int64_t rawValue(ArtifactTier tier) {
    return static_cast<std::int64_t>(tier);
}

// "metadata scan", "on-device" or "cloud".
std::string_view label(ArtifactTier tier);

// Coded as the raw integer; decoding any other value throws DecodingError.
void to_json(nlohmann::json& j, ArtifactTier tier);
void from_json(const nlohmann::json& j, ArtifactTier& tier);

} // namespace quillon::core
