#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
    // The same without the fallback: empty for an absent, non-positive or unrepresentable rate.
    static std::optional<Rate> usableTimebase(std::optional<double> fps);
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
};

} // namespace quillon::core
