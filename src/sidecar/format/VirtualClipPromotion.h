#pragma once

#include "identity/ClipRef.h"
#include "sidecar/format/Segment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// The entries of a segment's fields map that mark it as promoted to a virtual clip.
struct VirtualClipPromotion {
    static constexpr std::string_view promotedKey = "virtual";                   // ["1"] when promoted
    static constexpr std::string_view parentContentKeyKey = "virtual_parent_ck"; // [parent content key]

    // The "virtual" entry is a non-empty list whose first element is exactly "1".
    static bool isPromoted(const std::optional<Segment::Fields>& fields);
    // The first element of "virtual_parent_ck" when it is a non-empty text.
    static std::optional<std::string> authoredParentContentKey(const std::optional<Segment::Fields>& fields);
    // The map with "virtual" = ["1"] and, for a non-empty key, "virtual_parent_ck" = [key]; all other
    // entries kept.
    static Segment::Fields promoting(const std::optional<Segment::Fields>& fields,
                                     const std::optional<std::string>& parentContentKey);
    // The map without both entries; absent when nothing else remains.
    static std::optional<Segment::Fields> demoting(const std::optional<Segment::Fields>& fields);
    // A reference to the range of the parent media; absent for an absent or empty key (and for a range
    // that is not one: a negative in point, or an out point not after it).
    static std::optional<identity::ClipRef> portableRef(const std::optional<std::string>& parentContentKey,
                                                        std::int64_t tInMs, std::int64_t tOutMs);
};

} // namespace quillon::sidecar
