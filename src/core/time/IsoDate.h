#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// ISO 8601 internet date-times in UTC.
namespace quillon::core {

// "YYYY-MM-DDTHH:MM:SSZ", the fraction of a second dropped (rounded down). Times outside the years 0000
// to 9999 are clamped to them; a non-finite time is 1970-01-01T00:00:00Z.
std::string formatIsoDate(double unixSeconds);
std::string formatIsoDate(std::chrono::system_clock::time_point time);

// Reads "YYYY-MM-DDTHH:MM:SS", an optional fraction of a second, then "Z" or an offset "+HH:MM" / "-HH:MM"
// ("+HHMM" too). "T" and "Z" may be lower case. Anything else, or a field out of range, gives nothing.
// `strict`: only the whole-second form this program writes ("Z" or "+HH:MM" / "-HH:MM", no fraction).
std::optional<double> parseIsoDate(std::string_view text, bool strict = false);
// The same as a clock reading; nothing also for a time the clock cannot hold (before 1678 or after 2261).
std::optional<std::chrono::system_clock::time_point> parseIsoDateTime(std::string_view text,
                                                                      bool strict = false);

} // namespace quillon::core
