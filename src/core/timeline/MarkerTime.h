#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Conversions between marker times (milliseconds) and frames at a rational rate num/den. Rounding is
// to the nearest integer, halves away from zero; results beyond the 64-bit range saturate.
struct MarkerTime {
    // A timebase pair: num / den frames per second. 1000/1 stands for an unknown rate (a frame is a
    // millisecond).
    struct Rate {
        std::int64_t num = 1000;
        std::int64_t den = 1;
        bool operator==(const Rate&) const = default;
    };

    // 23.976, 29.97 and 59.94 (within 0.005 after rounding to three decimals) give their 1001 rates, any
    // other rate its rounded integer rate (at least 1); an absent, non-positive or unrepresentable rate
    // gives 1000/1.
    static Rate timebase(std::optional<double> fps);
    // round(num / den), at least 1; 1 when either is not positive.
    static std::int64_t nominalRate(std::int64_t num, std::int64_t den);
    // round(tMs * num / (den * 1000)) in double precision; 0 when num or den is not positive.
    static std::int64_t frames(std::int64_t tMs, std::int64_t num, std::int64_t den);
    // round(frames * 1000 * den / num) in double precision; 0 when num or den is not positive.
    static std::int64_t ms(std::int64_t frames, std::int64_t num, std::int64_t den);
    // The FCPXML rational time of a millisecond position: "<frames * den>/<num>s".
    static std::string rationalSeconds(std::int64_t tMs, std::int64_t num, std::int64_t den);
    // The XMP frame-rate form: "f25", "f30000s1001".
    static std::string frameRateAttribute(std::int64_t num, std::int64_t den);
    // "HH:MM:SS:FF" of a frame count (num and den raised to at least 1; never drop-frame).
    static std::string smpteNonDrop(std::int64_t frames, std::int64_t num, std::int64_t den);
    // The time of a timecode label at a measured rate; drop-frame counting only when asked for and the
    // rate is 29.97 or 59.94 (the separators do not select it). Absent without a usable rate (positive,
    // finite, within range) or when the label does not parse.
    static std::optional<std::int64_t> timecodeToMs(std::string_view label, std::optional<double> fps,
                                                    bool dropFrame);
    // "HH:MM:SS:FF" (non-drop, hours not wrapped) with a usable rate; "m:ss.mmm" without one.
    static std::string displayTimecode(std::int64_t tMs, std::optional<double> fps);
};

} // namespace quillon::core
