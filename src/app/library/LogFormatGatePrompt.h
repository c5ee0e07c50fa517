#pragma once

#include "core/common/Uuid.h"
#include "core/media/LogFormatGate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// The question on the log format of clips put before an AI run: what the caller is doing (`context`),
// what was detected already, and the groups of clips whose format is unknown.
struct LogFormatGatePrompt {
    core::Uuid id;
    std::string context;
    std::string detectedSummary;
    std::vector<core::LogFormatGate::UnknownGroup> groups;
    std::int64_t unknownCount = 0;
    std::optional<std::string> batchSummary;

    bool operator==(const LogFormatGatePrompt&) const = default;
};

} // namespace quillon::app
