#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// The aesthetics analysis.
struct AestheticsObservation {
    double score = 0;
    bool isUtility = false;

    bool operator==(const AestheticsObservation&) const = default;
};

void to_json(nlohmann::json& j, const AestheticsObservation& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, AestheticsObservation& value);

} // namespace quillon::sidecar
