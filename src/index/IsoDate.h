#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

// Internet date-time text in UTC to the whole second: "2024-05-01T12:00:00Z".
std::string formatIsoSeconds(std::chrono::system_clock::time_point time);
// Reads that form; a zone may also be written as +hh:mm or -hh:mm. Fractional seconds, missing parts
// or trailing text give none.
std::optional<std::chrono::system_clock::time_point> parseIsoSeconds(std::string_view text);

} // namespace quillon::index
