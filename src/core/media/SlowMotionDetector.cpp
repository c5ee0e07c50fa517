#include "core/media/SlowMotionDetector.h"

#include "core/common/NumberFormat.h"
#include "core/common/Text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace quillon::core {

namespace {

constexpr std::array<std::string_view, 8> kKeywords{
    "slomo", "slo-mo", "slow motion", "slow-mo", "high frame rate", "highspeed", "high speed", "overcrank"};

// Rounded to hundredths: whole rates as integers ("30 fps"), others in shortest form ("29.97 fps").
std::string rateLabel(double fps) {
    const double r = std::round(fps * 100) / 100;
    if (std::isfinite(r) && r == std::trunc(r) && std::fabs(r) < 9.2e18)
        return number::format(static_cast<std::int64_t>(r)) + " fps";
    return number::format(r) + " fps";
}

// Rounded to tenths, with at least one decimal ("4.0", "2.5").
std::string ratioText(double ratio) {
    std::string text = number::format(std::round(ratio * 10) / 10);
    if (text.find_first_of(".ein") == std::string::npos) text += ".0";
    return text;
}

} // namespace

SlowMotionVerdict SlowMotionDetector::detect(const SlowMotionSignal& signal) {
    const std::optional<double> e = signal.effectiveFPS();
    const std::optional<double> c = signal.captureFPS;

    for (const auto& [key, value] : signal.tags) {
        const std::string haystack = text::lowercased(key + " " + value);
        for (const std::string_view keyword : kKeywords)
            if (haystack.find(keyword) != std::string::npos)
                return {true, 0.95, "Metadata flags slow-motion capture (" + key + ").", e};
    }

    if (c) {
        const std::optional<double> p = signal.containerFPS ? signal.containerFPS : signal.nominalFPS;
        if (p && *p > 0 && *c / *p >= overcrankRatio)
            return {true, 0.9,
                    "Captured at " + rateLabel(*c) + " for " + rateLabel(*p) + " playback (" +
                        ratioText(*c / *p) + "× slower).",
                    c};
    }

    if (!e) return {false, 0, "No frame-rate metadata available.", std::nullopt};
    if (*e >= highSpeedCaptureFPS) return {true, 0.9, "High-speed capture at " + rateLabel(*e) + ".", e};
    if (*e >= highSpeedThreshold)
        return {true, 0.7, "Elevated frame rate " + rateLabel(*e) + " — likely overcrank.", e};
    if (*e >= ambiguousLowerFPS)
        return {false, 0.4, "Frame rate " + rateLabel(*e) + " is ambiguous (HFR or mild slo-mo).", e};
    return {false, 0.9, "Standard frame rate " + rateLabel(*e) + ".", e};
}

} // namespace quillon::core
