#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One timed text reading (recognition tier 1 and below).
struct OCRObservation {
    std::int64_t tMs = 0;
    std::string text;
    std::optional<double> confidence;

    bool operator==(const OCRObservation&) const = default;
};

void to_json(nlohmann::json& j, const OCRObservation& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, OCRObservation& value);

} // namespace quillon::sidecar
