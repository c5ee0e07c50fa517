#include "core/media/SceneDetectorParams.h"

#include <fmt/format.h>

namespace quillon::core {

std::string SceneDetectorParams::token() const {
    return fmt::format("scdet/v1;floor={:.3f};scale={};ff={}", floorThreshold,
                       downscaleWidth ? std::to_string(*downscaleWidth) : std::string("native"), ffmpegVersion);
}

} // namespace quillon::core
