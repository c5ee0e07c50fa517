#pragma once

#include "core/media/MediaAsset.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// The clip record shown for a project member whose file cannot be reached.
struct OfflineMemberPlaceholder {
    // A record for the path hint (its kind from the file name, its size from the content key, 0 without
    // one, modified at the epoch); nothing for an empty hint or a sidecar or unknown kind.
    static std::optional<MediaAsset> asset(const std::optional<std::string>& contentKey,
                                           std::string_view pathHint);
    // The decimal number after the last ":" of a content key ("ks1:<16 hex>:<size>").
    static std::optional<std::int64_t> size(const std::optional<std::string>& contentKey);
};

} // namespace quillon::core
