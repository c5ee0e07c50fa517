#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// The quick facts of a still image, as its metadata probe gives them and the index caches them as JSON.
struct ImageMetadata {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    std::optional<std::string> lens;
    std::optional<double> fNumber;
    std::optional<std::int64_t> iso;
    std::optional<double> focalLengthMm;
    std::optional<double> exposureSeconds;
    std::optional<std::chrono::system_clock::time_point> captureDate;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const ImageMetadata&) const = default;

    // The stored JSON form, as VideoMetadata's.
    std::string encode() const;
    // None when the text is not a JSON object, "width" or "height" is missing, or a member has the
    // wrong type. Unknown keys are ignored.
    static std::optional<ImageMetadata> decode(std::string_view json);
};

} // namespace quillon::core
