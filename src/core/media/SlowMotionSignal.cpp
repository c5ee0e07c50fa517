#include "core/media/SlowMotionSignal.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string_view>

namespace quillon::core {

namespace {

// strtod in the C locale, whatever the process locale; the whole text must be consumed, so white space
// that strtod would skip at the start makes it unreadable too.
std::optional<double> parseCDouble(const std::string& s) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (s.empty() || !cLocale || std::string_view(" \t\n\v\f\r").find(s.front()) != std::string_view::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = ::strtod_l(s.c_str(), &end, cLocale);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return value;
}

std::string_view trimSpacesAndTabs(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

std::optional<double> SlowMotionSignal::measuredFPS() const {
    if (!frameCount || *frameCount <= 0 || !durationSeconds || !(*durationSeconds > 0)) return std::nullopt;
    return static_cast<double>(*frameCount) / *durationSeconds;
}

std::optional<double> SlowMotionSignal::effectiveFPS() const {
    if (captureFPS) return captureFPS;
    if (nominalFPS) return nominalFPS;
    return measuredFPS();
}

std::optional<double> SlowMotionSignal::parseRate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trimSpacesAndTabs(*text);
    if (trimmed.empty()) return std::nullopt;
    double value = 0;
    if (const auto slash = trimmed.find('/'); slash != std::string_view::npos) {
        const double numerator = parseCDouble(std::string(trimmed.substr(0, slash))).value_or(0);
        const auto denominator = parseCDouble(std::string(trimmed.substr(slash + 1)));
        if (!denominator || *denominator == 0) return std::nullopt;
        value = numerator / *denominator;
    } else {
        const auto whole = parseCDouble(std::string(trimmed));
        if (!whole) return std::nullopt;
        value = *whole;
    }
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace quillon::core
