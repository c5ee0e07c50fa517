#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The camera log encodings (and the two display encodings) the system recognises. The raw values are
// the persisted form.
enum class LogFormat {
    slog3,
    slog2,
    logC3,
    logC4,
    redLogFilm,
    bmdFilmGen5,
    vlog,
    clog2,
    clog3,
    clog,
    nlog,
    appleLog,
    dlog,
    flog,
    flog2,
    generic,
    linear,
    rec709,
};

inline constexpr std::array<LogFormat, 18> allLogFormats{
    LogFormat::slog3,    LogFormat::slog2, LogFormat::logC3,  LogFormat::logC4,       LogFormat::redLogFilm,
    LogFormat::bmdFilmGen5, LogFormat::vlog, LogFormat::clog2, LogFormat::clog3,      LogFormat::clog,
    LogFormat::nlog,     LogFormat::appleLog, LogFormat::dlog, LogFormat::flog,       LogFormat::flog2,
    LogFormat::generic,  LogFormat::linear, LogFormat::rec709,
};

std::string_view toString(LogFormat format);
// Exact, case-sensitive match of a raw value.
std::optional<LogFormat> logFormatFromString(std::string_view text);
// The short label shown for a format: "S-Log3", "Rec.709".
std::string_view displayLabel(LogFormat format);

// A format named in free text, with the token that named it.
struct NamedLogCurve {
    LogFormat format;
    std::string_view token;
    bool operator==(const NamedLogCurve&) const = default;
};
// The first format of the token table (file names, codec strings, colour tags) that occurs in `text` as a
// whole word, compared lower-cased; table order, not the position in the text, breaks ties. None for
// empty text or when nothing is named.
std::optional<NamedLogCurve> namedLogCurve(std::string_view text);
std::optional<LogFormat> detectLogFormat(std::string_view text);

} // namespace quillon::core
