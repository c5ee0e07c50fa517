#pragma once

#include "core/time/UnixTime.h"

#include <optional>
#include <string>

namespace quillon::index {

// A clip's cached log-curve detection.
struct LogDetectionRow {
    bool isLog = false;
    double confidence = 0;
    double blackFloor = 0;
    double whiteCeiling = 1;
    std::optional<std::string> flavor;
    core::UnixTime detectedAt{};
    bool operator==(const LogDetectionRow&) const = default;
};

} // namespace quillon::index
