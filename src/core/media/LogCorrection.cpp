#include "core/media/LogCorrection.h"

#include "core/common/Text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace quillon::core {

namespace {

std::string lower(const std::optional<std::string>& value) {
    return value ? text::lowercased(*value) : std::string();
}

template <std::size_t N>
bool equalsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

} // namespace

bool LogCorrection::isLogarithmicTransfer(const std::optional<std::string>& transfer) {
    constexpr std::array<std::string_view, 6> kLog{"log",    "log_sqrt", "log100",
                                                   "log316", "log_100",  "log_316"};
    return equalsAny(lower(transfer), kLog);
}

bool LogCorrection::isHDRDisplayTransfer(const std::optional<std::string>& transfer) {
    constexpr std::array<std::string_view, 3> kHDR{"2084", "b67", "hlg"};
    return containsAny(lower(transfer), kHDR);
}

bool LogCorrection::isUntrustedSDRDisplayTag(const std::optional<std::string>& transfer) {
    constexpr std::array<std::string_view, 3> kSDR{"709", "srgb", "1886"};
    return containsAny(lower(transfer), kSDR);
}

bool LogCorrection::isUnspecifiedCICP(const std::optional<std::string>& value) {
    constexpr std::array<std::string_view, 4> kUnspecified{"unspecified", "unknown", "reserved", "2"};
    return equalsAny(lower(value), kUnspecified);
}

std::optional<LogFormat> LogCorrection::formatForCameraMake(const std::optional<std::string>& make) {
    constexpr std::array<std::pair<std::string_view, LogFormat>, 12> kMakers{{
        {"sony", LogFormat::slog3},
        {"arri", LogFormat::logC3},
        {"panasonic", LogFormat::vlog},
        {"lumix", LogFormat::vlog},
        {"red", LogFormat::redLogFilm},
        {"blackmagic", LogFormat::bmdFilmGen5},
        {"canon", LogFormat::clog3},
        {"nikon", LogFormat::nlog},
        {"apple", LogFormat::appleLog},
        {"dji", LogFormat::dlog},
        {"fujifilm", LogFormat::flog},
        {"fuji", LogFormat::flog},
    }};
    const std::string text = lower(make);
    if (text.empty()) return std::nullopt;
    for (const auto& [word, format] : kMakers)
        if (text.find(word) != std::string::npos) return format;
    return std::nullopt;
}

} // namespace quillon::core
