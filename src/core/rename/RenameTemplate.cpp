#include "core/rename/RenameTemplate.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quillon::core {

namespace {

// Year, month and day of the date in the current time zone; false when it cannot be represented.
bool localDay(UnixTime date, std::tm& out) {
    const double seconds = std::floor(unixSeconds(date));
    // About 2.9e11 years either way keeps the year inside an int.
    constexpr double kLimit = 6.7e16;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit) return false;
    const auto t = static_cast<std::time_t>(seconds);
    ::tzset(); // follow a change of the machine's time zone
    return ::localtime_r(&t, &out) != nullptr;
}

} // namespace

std::string RenameTemplate::isoDay(UnixTime date) {
    std::tm day{};
    if (!localDay(date, day)) return {};
    const long long year = static_cast<long long>(day.tm_year) + 1900;
    return fmt::format("{:04d}-{:02d}-{:02d}", year, day.tm_mon + 1, day.tm_mday);
}

} // namespace quillon::core
