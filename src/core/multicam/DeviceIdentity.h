#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One text per recording device: "make:x|model:y|reel:z" from the camera facts that are present, or
// "folder:<dir>|prefix:<letters>" from the file's place when none is.
struct DeviceIdentity {
    static std::string key(std::optional<std::string_view> cameraMake,
                           std::optional<std::string_view> cameraModel, std::optional<std::string_view> reel,
                           std::string_view path);
};

} // namespace quillon::core
