#pragma once

#include "core/time/UnixTime.h"

#include <string>
#include <string_view>

namespace quillon::core {

// The file-name template language.
class RenameTemplate {
public:
    RenameTemplate() = delete;

    static constexpr std::string_view defaultTemplate = "{date:YYMMDD}_{reel}_{scene}_{shot}_{take}_{original}";

    // The calendar day "YYYY-MM-DD" of the date in the machine's current time zone (Gregorian); empty
    // for a date the calendar cannot represent (not finite, or beyond the system's time range).
    static std::string isoDay(UnixTime date);
};

} // namespace quillon::core
