#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quillon::core {

// The frame-rate facts and metadata tags of one clip that slow-motion detection reads.
struct SlowMotionSignal {
    std::optional<double> nominalFPS{};   // the playback rate the file declares
    std::optional<double> captureFPS{};   // the rate the camera recorded at, when told apart
    std::optional<double> containerFPS{}; // the container's playback rate, when known separately
    std::optional<double> durationSeconds{};
    std::optional<std::int64_t> frameCount{};
    std::map<std::string, std::string> tags{}; // searched in key order

    // frameCount / durationSeconds when both are present and above 0.
    std::optional<double> measuredFPS() const;
    // captureFPS, else nominalFPS, else measuredFPS; the container rate never counts.
    std::optional<double> effectiveFPS() const;

    // A metadata rate ("25", "30000/1001") read as C's strtod reads it, without surrounding spaces or
    // tabs; empty unless the value is finite and above 0.
    static std::optional<double> parseRate(const std::optional<std::string>& text);

    bool operator==(const SlowMotionSignal&) const = default;
};

} // namespace quillon::core
