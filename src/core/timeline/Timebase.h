#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A clip's rational frame rate with its drop-frame flag: SMPTE timecode labels, FCPXML rational times
// and the timecode-mode names of FCPXML and EDL files. Rounding is to the nearest integer, halves away
// from zero. Counts too large for 64-bit arithmetic saturate; labels that would overflow are refused.
struct Timebase {
    std::int64_t num = 1000; // frames per `den` seconds, at least 1
    std::int64_t den = 1;    // 1 for integer rates, 1001 for the NTSC family
    bool isDropFrame = false;

    // Values below 1 become 1; drop-frame only when asked for, `den` is exactly 1001 and the nominal
    // rate is a multiple of 15.
    Timebase(std::int64_t num, std::int64_t den, bool dropFrame);
    // From a measured rate: 23.976, 29.97 and 59.94 (within 0.005 after rounding to three decimals)
    // become their 1001 rates, anything else its rounded integer rate; no usable rate gives 1000/1.
    Timebase(std::optional<double> fps, bool dropFrame);

    std::int64_t nominalRate() const;
    std::int64_t droppedNumbersPerMinute() const;
    Timebase nonDrop() const;
    std::string fcpxmlTCFormat() const; // "DF" or "NDF"
    std::string edlFCM() const;         // "FCM: DROP FRAME" or "FCM: NON-DROP FRAME"

    std::int64_t frames(std::int64_t tMs) const;
    std::int64_t ms(std::int64_t frames) const;
    std::string rationalSeconds(std::int64_t tMs) const;
    std::string rationalSecondsOfFrames(std::int64_t frames) const;

    // "hh:mm:ss:ff", or "hh:mm:ss;ff" when drop-frame; negative counts label as zero; hours are not
    // wrapped at 24.
    std::string label(std::int64_t frames) const;
    std::string labelOfMs(std::int64_t tMs) const { return label(frames(tMs)); }
    // The frame count of a label; empty when the label is refused.
    std::optional<std::int64_t> frames(std::string_view label) const;
    std::optional<std::int64_t> ms(std::string_view label) const;
    // The frame count at the label h:00:00:00.
    std::int64_t framesAtLabelHour(std::int64_t hour) const;

    // "HH:MM:SS:FF" of a frame count (num and den raised to at least 1; never drop-frame).
    static std::string smpteNonDrop(std::int64_t frames, std::int64_t num, std::int64_t den);
    // The time of a timecode label at a measured rate; drop-frame counting only when asked for and the
    // rate is 29.97 or 59.94 (the separators do not select it). Absent without a usable rate (positive,
    // finite, within range) or when the label does not parse.
    static std::optional<std::int64_t> timecodeToMs(std::string_view label, std::optional<double> fps,
                                                    bool dropFrame);
    // "HH:MM:SS:FF" (non-drop, hours not wrapped) with a usable rate; "m:ss.mmm" without one.
    static std::string displayTimecode(std::int64_t tMs, std::optional<double> fps);

    bool operator==(const Timebase&) const = default;
};

} // namespace quillon::core

template <> struct std::hash<quillon::core::Timebase> {
    std::size_t operator()(const quillon::core::Timebase& t) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(t.num);
        h ^= std::hash<std::int64_t>{}(t.den) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ (t.isDropFrame ? 0x5bd1e995u : 0u);
    }
};
