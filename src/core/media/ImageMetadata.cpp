#include "core/media/ImageMetadata.h"

#include "core/common/Json.h"
#include "core/media/detail/QuickMetadataJson.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string ImageMetadata::encode() const {
    nlohmann::json object = {{"width", width}, {"height", height}};
    detail::putOptional(object, "cameraMake", cameraMake);
    detail::putOptional(object, "cameraModel", cameraModel);
    detail::putOptional(object, "lens", lens);
    detail::putOptional(object, "fNumber", fNumber);
    detail::putOptional(object, "iso", iso);
    detail::putOptional(object, "focalLengthMm", focalLengthMm);
    detail::putOptional(object, "exposureSeconds", exposureSeconds);
    detail::putOptional(object, "captureDate", captureDate);
    detail::putOptional(object, "latitude", latitude);
    detail::putOptional(object, "longitude", longitude);
    return json::encode(object);
}

std::optional<ImageMetadata> ImageMetadata::decode(std::string_view json) {
    const auto parsed = json::parse(json);
    if (!parsed) return std::nullopt;
    detail::QuickMetadataReader read(*parsed);
    ImageMetadata out;
    out.width = read.requiredInt("width");
    out.height = read.requiredInt("height");
    out.cameraMake = read.optionalText("cameraMake");
    out.cameraModel = read.optionalText("cameraModel");
    out.lens = read.optionalText("lens");
    out.fNumber = read.optionalDouble("fNumber");
    out.iso = read.optionalInt("iso");
    out.focalLengthMm = read.optionalDouble("focalLengthMm");
    out.exposureSeconds = read.optionalDouble("exposureSeconds");
    out.captureDate = read.optionalDate("captureDate");
    out.latitude = read.optionalDouble("latitude");
    out.longitude = read.optionalDouble("longitude");
    if (!read.ok()) return std::nullopt;
    return out;
}

} // namespace quillon::core
