#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One numbered subject (a jersey number, say).
struct NumberObservation {
    std::int64_t number = 0;
    std::optional<double> confidence;

    bool operator==(const NumberObservation&) const = default;
};

void to_json(nlohmann::json& j, const NumberObservation& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, NumberObservation& value);

} // namespace quillon::sidecar
