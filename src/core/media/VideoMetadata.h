#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// The quick facts of a video file, as its metadata probe gives them and the index caches them as JSON.
struct VideoMetadata {
    std::int64_t durationMs = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<double> fps;
    std::optional<std::string> codec;
    std::optional<std::string> colorSpace;
    std::int64_t trackCount = 0; // video tracks
    std::optional<std::chrono::system_clock::time_point> recordedDate;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    std::optional<std::int64_t> audioTrackCount;

    bool operator==(const VideoMetadata&) const = default;

    // The stored JSON form: keys are the field names, absent fields left out, dates in seconds since
    // 2001-01-01 UTC.
    std::string encode() const;
    // None when the text is not a JSON object, "durationMs", "width", "height" or "trackCount" is
    // missing, or a member has the wrong type. Unknown keys are ignored.
    static std::optional<VideoMetadata> decode(std::string_view json);
};

} // namespace quillon::core
