#pragma once

#include "core/common/AssetID.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// A request for the find-subjects sheet: a fresh id per request and the clips it searches (all when
// absent).
struct FindSubjectsRequest {
    std::string id;
    std::optional<std::vector<core::AssetID>> assetIDs;

    bool operator==(const FindSubjectsRequest&) const = default;
};

} // namespace quillon::app
