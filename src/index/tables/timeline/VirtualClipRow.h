#pragma once

#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"
#include "identity/ClipRef.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// One promoted segment as a clip of its own: a row of `virtual_clips`.
struct VirtualClipRow {
    core::AssetID id;       // parent path + "#v=" + short segment id
    core::AssetID parentID; // the parent's absolute path
    std::string segmentID;  // full id of the promoted segment, lower case
    std::int64_t tInMs = 0;
    std::int64_t tOutMs = 0; // exclusive
    // The parent's current content key; none until the parent has one.
    std::optional<std::string> parentContentKey;
    // The parent's content key when the span was authored; written once.
    std::optional<std::string> authoredParentContentKey;
    std::optional<std::string> name;
    core::UnixTime createdAt{};
    core::UnixTime updatedAt{};

    // Out minus in, 0 when negative (saturating, never overflowing).
    std::int64_t durationMs() const;
    // The span on the parent's current bytes; none without a current key or for a span that is not a
    // range.
    std::optional<identity::ClipRef> portableRef() const;
    // Both keys present and different: the parent's bytes changed since the span was drawn.
    bool rangesAreUnverified() const;

    bool operator==(const VirtualClipRow&) const = default;
};

} // namespace quillon::index
