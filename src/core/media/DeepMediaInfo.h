#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The colour description of a video stream, names as the probe reports them.
struct ColorInfo {
    std::optional<std::string> primaries = std::nullopt;
    std::optional<std::string> transfer = std::nullopt;
    std::optional<std::string> range = std::nullopt;

    bool operator==(const ColorInfo&) const = default;
};

// One video stream of a deep probe record, as far as its readers use it.
struct DeepVideoTrack {
    std::int64_t streamIndex = 0;
    std::optional<std::int64_t> fpsNum;
    std::optional<std::int64_t> fpsDen;
    std::optional<std::int64_t> bitDepth = std::nullopt;
    ColorInfo color{};
    std::optional<std::map<std::string, std::string>> streamTags = std::nullopt;

    // fpsNum / fpsDen when both are present and fpsDen is not 0.
    std::optional<double> fps() const;

    bool operator==(const DeepVideoTrack&) const = default;
};

// A clip's stored deep probe record, as far as its readers use it.
struct DeepMediaInfo {
    std::vector<DeepVideoTrack> videoTracks{};
    std::optional<std::map<std::string, std::string>> containerTags = std::nullopt;

    // The first video track, or none.
    std::optional<DeepVideoTrack> primaryVideo() const;
    // The container's tags with the primary video track's over them (the stream's value wins a shared
    // key); other streams' tags are left out.
    std::map<std::string, std::string> colourRelevantTags() const;

    // None when the text is not JSON, a required key ("videoTracks", "audioTracks"; a video track's
    // "streamIndex", "color", "isDefault") is missing, or a read value has the wrong type.
    static std::optional<DeepMediaInfo> decode(std::string_view json);

    bool operator==(const DeepMediaInfo&) const = default;
};

} // namespace quillon::core
