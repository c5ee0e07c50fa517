#include "core/time/RelativeDateText.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>

namespace quillon::core {

namespace {

struct Unit {
    double seconds;
    URelativeDateTimeUnit unit;
};

constexpr std::array kUnits{
    Unit{365 * 86400.0, UDAT_REL_UNIT_YEAR}, Unit{30 * 86400.0, UDAT_REL_UNIT_MONTH}, Unit{7 * 86400.0, UDAT_REL_UNIT_WEEK},
    Unit{86400.0, UDAT_REL_UNIT_DAY},        Unit{3600.0, UDAT_REL_UNIT_HOUR},        Unit{60.0, UDAT_REL_UNIT_MINUTE},
    Unit{1.0, UDAT_REL_UNIT_SECOND},
};

} // namespace

std::string RelativeDateText::fullUnits(UnixTime at, UnixTime now) {
    const double delta = unixSeconds(at) - unixSeconds(now);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getEnglish(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    double amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& candidate : kUnits) {
        if (std::fabs(delta) >= candidate.seconds) {
            amount = std::trunc(delta / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    icu::UnicodeString out;
    if (amount == 0)
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    else
        formatter.formatNumeric(amount, unit, out, status);
    if (U_FAILURE(status)) return {};
    std::string text;
    out.toUTF8String(text);
    return text;
}

} // namespace quillon::core
