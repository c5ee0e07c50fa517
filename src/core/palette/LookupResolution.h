#pragma once

#include "core/palette/LookupEntry.h"

#include <utility>
#include <vector>

namespace quillon::core {

// The outcome of resolving loose text against a list of entries.
struct LookupResolution {
    enum class Kind { resolved, ambiguous, unmatched };

    Kind kind = Kind::unmatched;
    // One entry when resolved; two or more, in list order, when ambiguous; none when unmatched.
    std::vector<LookupEntry> entries;

    static LookupResolution resolved(LookupEntry entry) { return {Kind::resolved, {std::move(entry)}}; }
    static LookupResolution ambiguous(std::vector<LookupEntry> entries) {
        return {Kind::ambiguous, std::move(entries)};
    }
    static LookupResolution unmatched() { return {}; }

    bool isResolved() const { return kind == Kind::resolved; }
    // The entry of a resolved result, else null.
    const LookupEntry* resolvedEntry() const { return isResolved() ? &entries.front() : nullptr; }

    bool operator==(const LookupResolution&) const = default;
};

} // namespace quillon::core
