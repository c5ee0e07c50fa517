#include "index/tables/timeline/VirtualClipRow.h"

#include <limits>

namespace quillon::index {

std::int64_t VirtualClipRow::durationMs() const {
    if (tOutMs <= tInMs) return 0;
    std::int64_t duration = 0;
    if (__builtin_sub_overflow(tOutMs, tInMs, &duration)) return std::numeric_limits<std::int64_t>::max();
    return duration;
}

std::optional<identity::ClipRef> VirtualClipRow::portableRef() const {
    if (!parentContentKey || parentContentKey->empty()) return std::nullopt;
    return identity::ClipRef::range(*parentContentKey, tInMs, tOutMs);
}

bool VirtualClipRow::rangesAreUnverified() const {
    return parentContentKey && authoredParentContentKey && *parentContentKey != *authoredParentContentKey;
}

} // namespace quillon::index
