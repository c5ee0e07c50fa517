#include "core/models/ArtifactTier.h"

#include "core/common/DecodingError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quillon::core {

std::string_view label(ArtifactTier tier) {
    switch (tier) {
    case ArtifactTier::metadataScan:
        return "metadata scan";
    case ArtifactTier::onDeviceModel:
        return "on-device";
    case ArtifactTier::cloudModel:
        return "cloud";
    }
    return "metadata scan";
}

void to_json(nlohmann::json& j, ArtifactTier tier) {
    j = rawValue(tier);
}

void from_json(const nlohmann::json& j, ArtifactTier& tier) {
    if (j.is_number_integer()) {
        if (const std::optional<ArtifactTier> decoded = artifactTierFromRawValue(j.get<std::int64_t>())) {
            tier = *decoded;
            return;
        }
    }
    throw DecodingError::dataCorrupted(std::string("Cannot initialize ArtifactTier from ") + j.type_name() +
                                       (j.is_number() ? " out of range" : ""));
}

} // namespace quillon::core
