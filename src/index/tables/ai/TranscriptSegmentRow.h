#pragma once

#include <cstdint>
#include <string>

namespace quillon::index {

// One segment of a clip's transcript: a row of `transcripts`.
struct TranscriptSegmentRow {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;
    bool operator==(const TranscriptSegmentRow&) const = default;
};

} // namespace quillon::index
