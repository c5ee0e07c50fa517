#pragma once

#include "core/time/UnixTime.h"

#include <string>

namespace quillon::core {

// A time relative to now in words with full unit names, in the largest unit that is at least one
// ("2 days ago", "in 3 hours", "now" under a second).
class RelativeDateText {
public:
    RelativeDateText() = delete;
    static std::string fullUnits(UnixTime at, UnixTime now);
};

} // namespace quillon::core
