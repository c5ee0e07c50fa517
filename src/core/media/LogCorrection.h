#pragma once

#include "core/media/LogFormat.h"

#include <optional>
#include <string>

namespace quillon::core {

// Text rules on a stream's colour tags (transfer and primaries names as the platform or ffprobe report
// them: "bt709", "smpte2084", "log316", "unspecified") and on camera makes. All compare lower-cased; an
// absent or empty text passes none of the tests.
struct LogCorrection {
    // "log", "log_sqrt", "log100", "log316", "log_100" or "log_316", exactly.
    static bool isLogarithmicTransfer(const std::optional<std::string>& transfer);
    // Contains "2084", "b67" or "hlg" (PQ or HLG).
    static bool isHDRDisplayTransfer(const std::optional<std::string>& transfer);
    // Contains "709", "srgb" or "1886". Cameras tag log footage so, so this alone proves nothing.
    static bool isUntrustedSDRDisplayTag(const std::optional<std::string>& transfer);
    // "unspecified", "unknown", "reserved" or "2" (the CICP code), exactly.
    static bool isUnspecifiedCICP(const std::optional<std::string>& value);
    // The maker's usual log curve, by the first maker word the make contains.
    static std::optional<LogFormat> formatForCameraMake(const std::optional<std::string>& make);
};

} // namespace quillon::core
