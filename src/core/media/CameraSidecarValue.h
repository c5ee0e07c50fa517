#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::core {

// Number readings of camera sidecar values.
struct CameraSidecarValue {
    // The trimmed text as a base-10 integer; else as a finite number within the 64-bit range, truncated
    // toward zero ("400.7" gives 400, "1e3" 1000).
    static std::optional<std::int64_t> toInt(std::string_view text);
    // The trimmed text as a number, or as a fraction "numerator/denominator" ("1/50" gives 0.02); a
    // denominator of 0 gives none.
    static std::optional<double> toDouble(std::string_view text);
};

} // namespace quillon::core
