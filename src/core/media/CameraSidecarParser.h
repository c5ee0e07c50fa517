#pragma once

#include "core/media/CameraExposure.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillon::core {

// Reads the exposure a camera wrote into the XML file beside a clip. Never throws; safe from any thread.
struct CameraSidecarParser {
    // The first of BASE + "M01.XML", BASE + ".XML" and BASE + ".xml" beside the clip that exists (BASE is
    // the clip's name without its extension), or none.
    static std::optional<std::filesystem::path> sidecarURL(const std::filesystem::path& clip);
    // The exposure of the clip's sidecar; none without a sidecar, when it cannot be read, or when it
    // yields no field.
    static std::optional<CameraExposure> parse(const std::filesystem::path& clip);
    // The reader of the flat non-real-time metadata layout: `Item` elements with `name` and `value`
    // attributes and a `Device` element naming the manufacturer. Values outside their plausible range
    // stay absent. None for malformed XML or when no field is filled.
    static std::optional<CameraExposure> parseSonyNonRealTimeMeta(std::string_view data);
};

} // namespace quillon::core
