#pragma once

#include "core/common/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// One subject of a clip, for the clip inspector: its link state in the clip and the box to show.
struct AssetSubjectAppearance {
    std::string entityID;
    std::optional<std::string> name; // none for an empty name
    std::string kind;
    std::optional<std::int64_t> linkConfirmed; // 1, 0 or -1; none without a link row
    std::optional<double> linkConfidence;      // none without a link row
    std::optional<std::string> linkProjectID;  // none without a link row or project
    std::int64_t anchorCount = 0;              // live, confirmed, positive anchors in the clip
    std::int64_t tMs = 0;        // the most recently updated such anchor's frame, else the link's best frame
    core::Rect bbox{0, 0, 1, 1}; // that anchor's box

    bool operator==(const AssetSubjectAppearance&) const = default;
};

} // namespace quillon::index
