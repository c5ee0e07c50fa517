#include "core/media/VideoMetadata.h"

#include "core/common/Json.h"
#include "core/media/detail/QuickMetadataJson.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string VideoMetadata::encode() const {
    nlohmann::json object = {
        {"durationMs", durationMs}, {"width", width}, {"height", height}, {"trackCount", trackCount}};
    detail::putOptional(object, "fps", fps);
    detail::putOptional(object, "codec", codec);
    detail::putOptional(object, "colorSpace", colorSpace);
    detail::putOptional(object, "recordedDate", recordedDate);
    detail::putOptional(object, "cameraMake", cameraMake);
    detail::putOptional(object, "cameraModel", cameraModel);
    detail::putOptional(object, "audioTrackCount", audioTrackCount);
    return json::encode(object);
}

std::optional<VideoMetadata> VideoMetadata::decode(std::string_view json) {
    const auto parsed = json::parse(json);
    if (!parsed) return std::nullopt;
    detail::QuickMetadataReader read(*parsed);
    VideoMetadata out;
    out.durationMs = read.requiredInt("durationMs");
    out.width = read.requiredInt("width");
    out.height = read.requiredInt("height");
    out.fps = read.optionalDouble("fps");
    out.codec = read.optionalText("codec");
    out.colorSpace = read.optionalText("colorSpace");
    out.trackCount = read.requiredInt("trackCount");
    out.recordedDate = read.optionalDate("recordedDate");
    out.cameraMake = read.optionalText("cameraMake");
    out.cameraModel = read.optionalText("cameraModel");
    out.audioTrackCount = read.optionalInt("audioTrackCount");
    if (!read.ok()) return std::nullopt;
    return out;
}

} // namespace quillon::core
