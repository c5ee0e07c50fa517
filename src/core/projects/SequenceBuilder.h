#pragma once

#include "core/projects/SequenceItem.h"
#include "core/time/UnixTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Makes sequence items from source clips and totals the running time of items.
struct SequenceBuilder {
    struct SourceSegment {
        std::string id;
        std::int64_t tInMs = 0;
        std::int64_t tOutMs = 0;
        bool operator==(const SourceSegment&) const = default;
    };
    struct SourceClip {
        std::optional<std::string> assetContentKey;
        std::string pathHint;
        std::vector<SourceSegment> segments;
        bool operator==(const SourceClip&) const = default;
    };

    // One item per segment (by in point, then id) or one whole-clip item for a clip without segments,
    // each with a new lower-case id, keyed in ascending order after `after` and stamped `at`.
    static std::vector<SequenceItem> items(const std::vector<SourceClip>& sources,
                                           std::optional<std::string_view> after, UnixTime at);
    // The sum over the items of the resolved span (negative counts 0), else the cached span, else 0.
    // Tombstones are not filtered: callers pass live items.
    static std::int64_t
    totalDurationMs(const std::vector<SequenceItem>& items,
                    const std::function<std::optional<std::int64_t>(const SequenceItem&)>& resolvedMs);
};

} // namespace quillon::core
