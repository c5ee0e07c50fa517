#pragma once

#include "core/common/AssetID.h"
#include "core/jobs/TaskIntent.h"

#include <compare>
#include <string>

namespace quillon::core {

// One clip's reasoning for one logging palette and intent, as the library model holds it in memory.
struct ReasoningCacheKey {
    AssetID asset;
    std::string profileID;
    TaskIntent intent = TaskIntent::full;

    bool operator==(const ReasoningCacheKey&) const = default;
    auto operator<=>(const ReasoningCacheKey&) const = default;
};

} // namespace quillon::core
