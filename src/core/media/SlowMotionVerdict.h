#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quillon::core {

// Whether a clip was shot for slow motion, how sure that is and why.
struct SlowMotionVerdict {
    bool isSlowMotion = false;
    double confidence = 0;
    std::string reason;
    std::optional<double> effectiveFPS;

    bool operator==(const SlowMotionVerdict&) const = default;
};

// {"isSlowMotion", "confidence", "reason"} and "effectiveFPS" only when present. Reading requires the
// first three; a missing or null "effectiveFPS" reads as absent. Throws DecodingError.
void to_json(nlohmann::json& j, const SlowMotionVerdict& verdict);
void from_json(const nlohmann::json& j, SlowMotionVerdict& verdict);

} // namespace quillon::core
