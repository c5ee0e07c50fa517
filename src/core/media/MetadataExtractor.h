#pragma once

#include "core/media/ImageMetadata.h"
#include "core/media/VideoMetadata.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon::core {

// Reads the quick, per-file facts of a clip in process, from headers only. Stateless; any thread; no
// time limit of its own.
struct MetadataExtractor {
    // A 2-D affine transform; the translation plays no part here.
    struct Transform {
        double a = 1, b = 0, c = 0, d = 1;
    };

    // The video's duration, display size, frame rate, codec, colour primaries, track counts, recording
    // date and camera. Throws MetadataError when the file cannot be opened as media. A file without a
    // video track gives its duration alone.
    static VideoMetadata extractVideo(const std::filesystem::path& url);
    // The pixel size of a still as stored, and its camera, lens, exposure, capture date and GPS position
    // from its EXIF and XMP. Throws MetadataError::openFailed when the file cannot be opened and
    // propertiesUnavailable when it holds no picture with a size. Metadata that cannot be read (a
    // malformed or unknown container) leaves those fields absent; a value of the wrong type leaves its
    // field absent.
    static ImageMetadata extractImage(const std::filesystem::path& url);

    // The coded size (the rounded natural size where a coded side is below 1), swapped when the
    // transform turns a landscape natural size into portrait or back.
    static std::pair<std::int64_t, std::int64_t> resolveDisplayDimensions(std::int64_t codedWidth,
                                                                         std::int64_t codedHeight,
                                                                         std::pair<double, double> naturalSize,
                                                                         Transform preferredTransform);
    // An EXIF date "yyyy:MM:dd HH:mm:ss" read as wall-clock time in the process's time zone (TZ); none
    // for any other text or a field out of range.
    static std::optional<std::chrono::system_clock::time_point> parseExifDate(std::string_view text);
    // The four bytes of a code, most significant first, as ASCII with spaces and tabs trimmed; "" when a
    // byte is above 0x7F.
    static std::string fourCharCode(std::uint32_t code);
};

} // namespace quillon::core
