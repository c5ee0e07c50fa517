#include "core/multicam/TCClassifier.h"

#include "core/common/DecodingError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace quillon::core {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

} // namespace

std::string_view toString(TCClass tcClass) {
    switch (tcClass) {
    case TCClass::timeOfDay:
        return "timeOfDay";
    case TCClass::eventClock:
        return "eventClock";
    case TCClass::absent:
        return "absent";
    }
    return "absent";
}

std::optional<TCClass> tcClassFromString(std::string_view text) {
    for (auto c : {TCClass::timeOfDay, TCClass::eventClock, TCClass::absent})
        if (toString(c) == text) return c;
    return std::nullopt;
}

void to_json(nlohmann::json& j, TCClass tcClass) {
    j = std::string(toString(tcClass));
}

void from_json(const nlohmann::json& j, TCClass& tcClass) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("timecode class is not a string");
    const auto parsed = tcClassFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a timecode class: " + j.get<std::string>());
    tcClass = *parsed;
}

bool TCClassifier::agrees(std::int64_t tcStartMs, std::chrono::system_clock::time_point captureDate,
                          double tolerance) {
    using namespace std::chrono;
    // UTC time of day in whole milliseconds (sub-millisecond part truncated).
    const auto sinceMidnight = captureDate - floor<days>(captureDate);
    const std::int64_t c = duration_cast<milliseconds>(sinceMidnight).count();
    std::int64_t t = tcStartMs % kDayMs;
    if (t < 0) t += kDayMs;
    const std::int64_t d = std::llabs(t - c);
    const std::int64_t circular = std::min(d, kDayMs - d);
    return tolerance * 1000 >= static_cast<double>(circular);
}

TCClassifier::Classification TCClassifier::classifyWithStrength(const std::vector<TCSample>& samples,
                                                                double tolerance, double agreementThreshold) {
    std::size_t timed = 0;
    std::size_t comparable = 0;
    std::size_t agreeing = 0;
    for (const auto& s : samples) {
        if (!s.tcStartMs) continue;
        ++timed;
        if (!s.captureDate) continue;
        ++comparable;
        if (agrees(*s.tcStartMs, *s.captureDate, tolerance)) ++agreeing;
    }
    if (timed == 0) return {TCClass::absent, 0};
    if (comparable == 0) return {TCClass::eventClock, 0};
    const double ratio = static_cast<double>(agreeing) / static_cast<double>(comparable);
    return {ratio >= agreementThreshold ? TCClass::timeOfDay : TCClass::eventClock, ratio};
}

} // namespace quillon::core
