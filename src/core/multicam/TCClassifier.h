#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// How a device's timecode behaves against its capture clock.
enum class TCClass { timeOfDay, eventClock, absent };

std::string_view toString(TCClass tcClass);
std::optional<TCClass> tcClassFromString(std::string_view text);
void to_json(nlohmann::json& j, TCClass tcClass);
void from_json(const nlohmann::json& j, TCClass& tcClass);

// One clip as the classifier sees it.
struct TCSample {
    std::optional<std::int64_t> tcStartMs;
    std::optional<std::chrono::system_clock::time_point> captureDate;
    double durationSeconds = 0; // not used by the classifier

    bool operator==(const TCSample&) const = default;
};

// Classes one device by whether its timecode tracks the time of day of its capture clock (in UTC).
struct TCClassifier {
    struct Classification {
        TCClass tcClass = TCClass::absent;
        double agreementRatio = 0; // share of comparable clips whose timecode agreed
        bool operator==(const Classification&) const = default;
    };

    static constexpr double defaultTolerance = 90.0; // seconds
    static constexpr double defaultAgreementThreshold = 0.6;

    // The timecode's time of day is within `tolerance` seconds of the capture's UTC time of day,
    // measured around the clock (23:59:50 and 00:00:10 are 20 s apart); equality agrees.
    static bool agrees(std::int64_t tcStartMs, std::chrono::system_clock::time_point captureDate,
                       double tolerance);
    static Classification classifyWithStrength(const std::vector<TCSample>& samples,
                                               double tolerance = defaultTolerance,
                                               double agreementThreshold = defaultAgreementThreshold);
    static TCClass classify(const std::vector<TCSample>& samples, double tolerance = defaultTolerance,
                            double agreementThreshold = defaultAgreementThreshold) {
        return classifyWithStrength(samples, tolerance, agreementThreshold).tcClass;
    }
};

} // namespace quillon::core
