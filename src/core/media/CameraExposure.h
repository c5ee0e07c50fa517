#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::core {

// The exposure facts of a clip as its camera's own sidecar file gives them. Every field is optional.
struct CameraExposure {
    std::optional<std::string> vendor;
    std::optional<std::int64_t> iso;
    std::optional<std::int64_t> exposureIndex;
    std::optional<double> shutterAngle;        // degrees
    std::optional<double> shutterSpeedSeconds;
    std::optional<double> fStop;
    std::optional<double> tStop;
    std::optional<std::int64_t> whiteBalanceKelvin;
    std::optional<double> tint;
    std::optional<std::string> lens; // model, else serial number
    std::optional<double> focalLengthMm;
    std::optional<std::string> reel;
    std::optional<std::string> scene;
    std::optional<std::string> shot;
    std::optional<std::string> take;

    bool isEmpty() const { return *this == CameraExposure{}; }
    bool operator==(const CameraExposure&) const = default;
};

} // namespace quillon::core
