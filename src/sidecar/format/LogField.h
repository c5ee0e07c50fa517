#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/LogSource.h"
#include "sidecar/format/LogValue.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quillon::sidecar {

// One log field of a clip, with who wrote it, its confirmation, tombstone and clock.
struct LogField {
    LogValue value;
    LogSource source = LogSource::user;
    std::optional<double> confidence;
    bool confirmed = false;
    bool deleted = false;
    core::UnixTime updatedAt{};
    std::optional<std::string> profileID;

    bool operator==(const LogField&) const = default;
};

void to_json(nlohmann::json& j, const LogField& field);
// Throws DecodingError when "value" is missing or unreadable or a typed key has the wrong type.
void from_json(const nlohmann::json& j, LogField& field);

} // namespace quillon::sidecar
