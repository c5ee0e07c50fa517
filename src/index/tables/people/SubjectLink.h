#pragma once

#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// Whether an entity is seen in a clip: one row per (entity, clip).
struct SubjectLink {
    static constexpr std::int64_t rejected = -1;
    static constexpr std::int64_t undecided = 0;
    static constexpr std::int64_t confirmedState = 1;

    std::string entityID; // lower case
    core::AssetID assetID;
    std::int64_t confirmed = 0; // 1 confirmed, 0 undecided, -1 rejected
    double confidence = 0;
    std::int64_t bestTMs = 0; // best frame time in milliseconds; 0 = none
    std::optional<std::string> projectID;
    core::UnixTime createdAt{};
    core::UnixTime updatedAt{};

    bool operator==(const SubjectLink&) const = default;
};

} // namespace quillon::index
