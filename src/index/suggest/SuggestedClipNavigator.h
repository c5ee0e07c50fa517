#pragma once

#include "core/common/AssetID.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace quillon::index {

// The next or previous clip with pending suggestions.
struct SuggestedClipNavigator {
    // From the current clip's first place in `order`, the nearest pending clip forwards (backwards when
    // `reverse`), wrapping around at both ends; the current clip itself when it is the only pending
    // one. Without a current clip, or one not in `order`: the first pending clip from the start (from
    // the end when `reverse`). None when no clip of `order` is pending.
    static std::optional<core::AssetID> jump(const std::vector<core::AssetID>& order,
                                             const std::unordered_set<core::AssetID>& pending,
                                             const std::optional<core::AssetID>& from, bool reverse);
};

} // namespace quillon::index
