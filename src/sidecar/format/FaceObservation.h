#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One detected face.
struct FaceObservation {
    std::string clusterId;
    std::int64_t tMs = 0;
    // x, y, width, height as fractions of the frame, origin at the lower left; the length is not checked.
    std::vector<double> bbox;
    double confidence = 0;

    bool operator==(const FaceObservation&) const = default;
};

void to_json(nlohmann::json& j, const FaceObservation& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, FaceObservation& value);

} // namespace quillon::sidecar
