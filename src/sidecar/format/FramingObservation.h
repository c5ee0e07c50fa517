#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// The shot framing analysis.
struct FramingObservation {
    std::string framing; // "wide", "medium", "closeup" or "ots"
    bool inMotion = false;
    std::int64_t bodyCount = 0;
    double medianBodyArea = 0;

    bool operator==(const FramingObservation&) const = default;
};

void to_json(nlohmann::json& j, const FramingObservation& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, FramingObservation& value);

} // namespace quillon::sidecar
