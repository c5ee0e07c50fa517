#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::sidecar {

// A clip's speech transcript.
struct Transcript {
    struct Segment {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
        std::string text;
        bool operator==(const Segment&) const = default;
    };

    std::string language;
    std::string model;
    std::vector<Segment> segments; // ordered by start

    bool operator==(const Transcript&) const = default;
};

void to_json(nlohmann::json& j, const Transcript::Segment& segment);
void from_json(const nlohmann::json& j, Transcript::Segment& segment);
void to_json(nlohmann::json& j, const Transcript& transcript);
// Strict: every key is required; one bad segment fails the transcript.
void from_json(const nlohmann::json& j, Transcript& transcript);

} // namespace quillon::sidecar
