#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::sidecar {

// A clip's gathered on-screen text (recognition tiers 2 and above).
struct ScreenTextObservation {
    ScreenTextObservation() = default;
    // Member-wise; updatedAt is rounded down to a whole second.
    ScreenTextObservation(std::string text, std::int64_t tier, std::optional<std::string> engine,
                          core::UnixTime updatedAt);

    std::string text; // one reading per line
    std::int64_t tier = 1;
    std::optional<std::string> engine;
    core::UnixTime updatedAt{}; // whole seconds

    bool operator==(const ScreenTextObservation&) const = default;
};

void to_json(nlohmann::json& j, const ScreenTextObservation& value);
// "text" is required; "tier" reads 1 when absent and must be an integer; "updated_at" never fails.
void from_json(const nlohmann::json& j, ScreenTextObservation& value);

} // namespace quillon::sidecar
