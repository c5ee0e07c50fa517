#pragma once

#include "core/time/UnixTime.h"
#include "index/db/DatabaseError.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <optional>

namespace quillon::index {

// A time as whole seconds since 1970 for an INTEGER column: truncated toward zero, or rounded up.
// None for a time that is not finite or does not fit a signed 64-bit integer (a damaged file's value),
// so no caller converts it unchecked.
inline std::optional<std::int64_t> wholeSeconds(core::UnixTime time, bool roundUp = false) {
    const double seconds = core::unixSeconds(time);
    if (!std::isfinite(seconds)) return std::nullopt;
    const double whole = roundUp ? std::ceil(seconds) : std::trunc(seconds);
    // 2^63 is exact as a double; every double below it and at or above -2^63 converts safely.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// The same for a time handed in by a caller: one that cannot be held throws bindFailed (range).
inline std::int64_t requiredWholeSeconds(core::UnixTime time, bool roundUp = false) {
    const auto seconds = wholeSeconds(time, roundUp);
    if (!seconds) throw DatabaseError::bindFailed(SQLITE_RANGE, "time out of range");
    return *seconds;
}

} // namespace quillon::index
