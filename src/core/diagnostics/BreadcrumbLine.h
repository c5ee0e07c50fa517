#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One line of the breadcrumb journal: {"event":"…","t":"YYYY-MM-DDTHH:MM:SSZ"}.
struct BreadcrumbLine {
    struct Parsed {
        std::chrono::system_clock::time_point date;
        std::string event;
        bool operator==(const Parsed&) const = default;
    };

    // Compact, "/" unescaped, no trailing newline. An event that cannot be encoded (bytes that are not
    // UTF-8) gives {"event":"(encoding failed)"}.
    static std::string format(std::string_view event, std::chrono::system_clock::time_point at);
    // Both keys required and a whole-second UTC date; the fallback line does not parse.
    static std::optional<Parsed> parse(std::string_view line);
};

} // namespace quillon::core
