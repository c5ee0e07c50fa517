#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// One video stream of a deep probe record, as far as its readers use it.
struct DeepVideoTrack {
    std::int64_t streamIndex = 0;
    std::optional<std::int64_t> fpsNum;
    std::optional<std::int64_t> fpsDen;

    // fpsNum / fpsDen when both are present and fpsDen is not 0.
    std::optional<double> fps() const;

    bool operator==(const DeepVideoTrack&) const = default;
};

// A clip's stored deep probe record, as far as its readers use it.
struct DeepMediaInfo {
    std::vector<DeepVideoTrack> videoTracks;

    // The first video track, or none.
    std::optional<DeepVideoTrack> primaryVideo() const;

    // None when the text is not JSON, a required key ("videoTracks", "audioTracks"; a video track's
    // "streamIndex", "color", "isDefault") is missing, or a read value has the wrong type.
    static std::optional<DeepMediaInfo> decode(std::string_view json);

    bool operator==(const DeepMediaInfo&) const = default;
};

} // namespace quillon::core
