#pragma once

#include "core/time/UnixTime.h"

#include <string>

namespace quillon::core {

// The file-name template language.
class RenameTemplate {
public:
    RenameTemplate() = delete;

    // The calendar day "YYYY-MM-DD" of the date in the machine's current time zone (Gregorian); empty
    // for a date the calendar cannot represent (not finite, or beyond the system's time range).
    static std::string isoDay(UnixTime date);
};

} // namespace quillon::core
