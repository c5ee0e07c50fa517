#include "core/media/LogFormat.h"

namespace quillon::core {

namespace {

struct Names {
    std::string_view raw;
    std::string_view label;
};

// Indexed by the enumeration's order.
constexpr std::array<Names, allLogFormats.size()> kNames{{
    {"slog3", "S-Log3"},
    {"slog2", "S-Log2"},
    {"logC3", "LogC3"},
    {"logC4", "LogC4"},
    {"redLogFilm", "REDLogFilm"},
    {"bmdFilmGen5", "BMD Film Gen5"},
    {"vlog", "V-Log"},
    {"clog2", "C-Log2"},
    {"clog3", "C-Log3"},
    {"clog", "C-Log"},
    {"nlog", "N-Log"},
    {"appleLog", "Apple Log"},
    {"dlog", "D-Log"},
    {"flog", "F-Log"},
    {"flog2", "F-Log2"},
    {"generic", "Log"},
    {"linear", "Linear"},
    {"rec709", "Rec.709"},
}};

const Names& names(LogFormat format) {
    return kNames[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view toString(LogFormat format) {
    return names(format).raw;
}

std::optional<LogFormat> logFormatFromString(std::string_view text) {
    for (const auto format : allLogFormats)
        if (names(format).raw == text) return format;
    return std::nullopt;
}

std::string_view displayLabel(LogFormat format) {
    return names(format).label;
}

} // namespace quillon::core
