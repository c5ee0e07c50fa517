#pragma once

#include <chrono>

namespace quillon::core {

// A point in time as a double count of seconds since 1970-01-01T00:00:00Z. Records whose dates are
// written as JSON numbers of Unix seconds hold them in this form, so a date read from a file is written
// back to exactly the same number and compares exactly on every machine.
using UnixTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

inline double unixSeconds(UnixTime time) {
    return time.time_since_epoch().count();
}
// Seconds since 1970 of a clock reading, and of now.
inline double unixSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}
inline double unixSeconds() {
    return unixSeconds(std::chrono::system_clock::now());
}
inline UnixTime unixTime(double seconds) {
    return UnixTime(std::chrono::duration<double>(seconds));
}

} // namespace quillon::core
