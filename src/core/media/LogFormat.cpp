#include "core/media/LogFormat.h"

#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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

struct Token {
    std::string_view text;
    LogFormat format;
};

// Lower case, in search order.
constexpr std::array<Token, 71> kTokens{{
    {"slog3", LogFormat::slog3},        {"s-log3", LogFormat::slog3},       {"s.log3", LogFormat::slog3},
    {"s_log3", LogFormat::slog3},       {"slog2", LogFormat::slog2},        {"s-log2", LogFormat::slog2},
    {"s.log2", LogFormat::slog2},       {"s_log2", LogFormat::slog2},       {"logc4", LogFormat::logC4},
    {"log-c4", LogFormat::logC4},       {"logc 4", LogFormat::logC4},       {"alexa 35", LogFormat::logC4},
    {"logc3", LogFormat::logC3},        {"log-c3", LogFormat::logC3},       {"logc", LogFormat::logC3},
    {"log-c", LogFormat::logC3},        {"arri log", LogFormat::logC3},     {"arrilog", LogFormat::logC3},
    {"redlogfilm", LogFormat::redLogFilm}, {"red logfilm", LogFormat::redLogFilm},
    {"red log film", LogFormat::redLogFilm}, {"log3g10", LogFormat::generic}, {"redlog3g10", LogFormat::generic},
    {"red log3g10", LogFormat::generic}, {"bmdfilm", LogFormat::bmdFilmGen5}, {"bmd film", LogFormat::bmdFilmGen5},
    {"blackmagic design film", LogFormat::bmdFilmGen5}, {"blackmagic film", LogFormat::bmdFilmGen5},
    {"film gen5", LogFormat::bmdFilmGen5}, {"film gen 5", LogFormat::bmdFilmGen5}, {"vlog", LogFormat::vlog},
    {"v-log", LogFormat::vlog},         {"v_log", LogFormat::vlog},         {"clog2", LogFormat::clog2},
    {"c-log2", LogFormat::clog2},       {"c_log2", LogFormat::clog2},       {"canonlog2", LogFormat::clog2},
    {"canon log 2", LogFormat::clog2},  {"clog3", LogFormat::clog3},        {"c-log3", LogFormat::clog3},
    {"c_log3", LogFormat::clog3},       {"canonlog3", LogFormat::clog3},    {"canon log 3", LogFormat::clog3},
    {"clog", LogFormat::clog},          {"c-log", LogFormat::clog},         {"canonlog", LogFormat::clog},
    {"canon log", LogFormat::clog},     {"nlog", LogFormat::nlog},          {"n-log", LogFormat::nlog},
    {"n_log", LogFormat::nlog},         {"nikon log", LogFormat::nlog},     {"applelog", LogFormat::appleLog},
    {"apple log", LogFormat::appleLog}, {"dlog", LogFormat::dlog},          {"d-log", LogFormat::dlog},
    {"d_log", LogFormat::dlog},         {"flog2", LogFormat::flog2},        {"f-log2", LogFormat::flog2},
    {"f_log2", LogFormat::flog2},       {"flog", LogFormat::flog},          {"f-log", LogFormat::flog},
    {"f_log", LogFormat::flog},         {"s-log", LogFormat::generic},      {"slog", LogFormat::generic},
    {"sony log", LogFormat::generic},   {"rec.709", LogFormat::rec709},     {"rec709", LogFormat::rec709},
    {"rec 709", LogFormat::rec709},     {"bt.1886", LogFormat::rec709},     {"scene-linear", LogFormat::linear},
    {"linear", LogFormat::linear},
}};

// Whether the code point ending just before `end` is a letter or a digit.
bool alphanumericBefore(std::string_view text, std::size_t end) {
    if (end == 0) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = static_cast<std::int32_t>(end);
    UChar32 c = 0;
    U8_PREV_OR_FFFD(bytes, 0, i, c);
    return u_isalnum(c);
}

// Whether the code point starting at `begin` is a letter or a digit.
bool alphanumericAt(std::string_view text, std::size_t begin) {
    if (begin >= text.size()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = static_cast<std::int32_t>(begin);
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, i, static_cast<std::int32_t>(text.size()), c);
    return u_isalnum(c);
}

bool containsWord(std::string_view text, std::string_view token) {
    if (token.empty()) return false;
    for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
        if (!alphanumericBefore(text, at) && !alphanumericAt(text, at + token.size())) return true;
    }
    return false;
}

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

std::optional<NamedLogCurve> namedLogCurve(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string lower = text::lowercased(text);
    for (const Token& token : kTokens)
        if (containsWord(lower, token.text)) return NamedLogCurve{token.format, token.text};
    return std::nullopt;
}

std::optional<LogFormat> detectLogFormat(std::string_view text) {
    const auto named = namedLogCurve(text);
    return named ? std::optional(named->format) : std::nullopt;
}

} // namespace quillon::core
