#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::core {

// The parameters of one scene-detection run; the ffmpeg build is among them, since it decides the scores.
struct SceneDetectorParams {
    double floorThreshold = 1.0;
    std::optional<std::int64_t> downscaleWidth; // none: frames at their own size
    std::string ffmpegVersion = "unknown";

    // Names the run: "scdet/v1;floor=1.000;scale=native;ff=<version>".
    std::string token() const;

    bool operator==(const SceneDetectorParams&) const = default;
};

} // namespace quillon::core
