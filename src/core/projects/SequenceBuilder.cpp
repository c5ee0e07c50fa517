#include "core/projects/SequenceBuilder.h"

#include "core/projects/FractionalOrder.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/common/CanonicalText.h"

#include <algorithm>
#include <limits>

namespace quillon::core {

std::vector<SequenceItem> SequenceBuilder::items(const std::vector<SourceClip>& sources,
                                                 std::optional<std::string_view> after, UnixTime at) {
    std::vector<SequenceItem> out;
    std::optional<std::string> previous;
    if (after) previous = std::string(*after);
    const auto nextKey = [&] {
        previous =
            FractionalOrder::append(previous ? std::optional<std::string_view>(*previous) : std::nullopt);
        return *previous;
    };
    for (const SourceClip& clip : sources) {
        if (clip.segments.empty()) {
            out.emplace_back(Uuid::random().toLowercaseString(), std::nullopt, clip.assetContentKey,
                             clip.pathHint, std::nullopt, std::nullopt, nextKey(), std::nullopt, false, at,
                             at);
            continue;
        }
        std::vector<SourceSegment> segments = clip.segments;
        std::stable_sort(segments.begin(), segments.end(),
                         [](const SourceSegment& a, const SourceSegment& b) {
                             if (a.tInMs != b.tInMs) return a.tInMs < b.tInMs;
                             return detail::canonicalLess(a.id, b.id);
                         });
        for (const SourceSegment& segment : segments)
            out.emplace_back(Uuid::random().toLowercaseString(), text::lowercased(segment.id),
                             clip.assetContentKey, clip.pathHint, segment.tInMs, segment.tOutMs, nextKey(),
                             std::nullopt, false, at, at);
    }
    return out;
}

std::int64_t SequenceBuilder::totalDurationMs(
    const std::vector<SequenceItem>& items,
    const std::function<std::optional<std::int64_t>(const SequenceItem&)>& resolvedMs) {
    std::int64_t total = 0;
    for (const SequenceItem& item : items) {
        std::optional<std::int64_t> resolved = resolvedMs ? resolvedMs(item) : std::nullopt;
        std::int64_t span = resolved ? std::max<std::int64_t>(*resolved, 0) : item.cachedSpanMs().value_or(0);
        if (__builtin_add_overflow(total, span, &total)) return std::numeric_limits<std::int64_t>::max();
    }
    return total;
}

} // namespace quillon::core
