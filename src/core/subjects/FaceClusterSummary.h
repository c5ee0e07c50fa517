#pragma once

#include "core/common/AssetID.h"
#include "core/common/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::core {

// One face cluster ("person") as the library lists it.
struct FaceClusterSummary {
    // The cluster's best face.
    struct Representative {
        AssetID assetID;
        std::int64_t faceID = 0;
        std::int64_t tMs = 0;
        Rect bbox;
        bool operator==(const Representative&) const = default;
    };

    std::string clusterID;
    // The bound live entity's name when not empty, else the cluster's own name (which may be empty).
    std::optional<std::string> name;
    std::optional<std::string> entityID; // as stored, also when that entity is deleted
    std::int64_t faceCount = 0;          // faces with an embedding
    std::int64_t assetCount = 0;         // distinct clips among them
    std::optional<Representative> representative;

    bool operator==(const FaceClusterSummary&) const = default;
};

} // namespace quillon::core
