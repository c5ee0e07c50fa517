#pragma once

#include "core/timeline/MarkerColor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::app {

// Transient keyboard feedback: a palette digit stamped, a key the palette does not bind, a marker
// dropped, a segment in-point set, or a line of text.
struct KeyFlash {
    enum class Kind {
        stamp,
        miss,
        marker,
        segmentIn,
        segmentHint,
        hint,
        tagStamped,
        blocked,
        segmentReviewed
    };

    Kind kind = Kind::hint;
    int digit = 0;                 // stamp
    std::vector<std::string> tags; // stamp
    std::string text;              // the key (miss), the timecode (marker, segmentIn), else the line shown
    core::MarkerColor color = core::MarkerColor::green; // marker
    std::string paletteName;                            // miss: the palette the key was checked against

    static KeyFlash stamp(int digit, std::vector<std::string> tags) {
        return {Kind::stamp, digit, std::move(tags), {}, {}, {}};
    }
    static KeyFlash miss(std::string key, std::string paletteName) {
        return {Kind::miss, 0, {}, std::move(key), {}, std::move(paletteName)};
    }
    static KeyFlash marker(std::string timecode, core::MarkerColor color) {
        return {Kind::marker, 0, {}, std::move(timecode), color, {}};
    }
    static KeyFlash line(Kind kind, std::string text) { return {kind, 0, {}, std::move(text), {}, {}}; }

    bool operator==(const KeyFlash&) const = default;
};

// The flash on screen and the sequence number it was raised with.
struct ShownKeyFlash {
    KeyFlash value;
    std::int64_t seq = 0;

    bool operator==(const ShownKeyFlash&) const = default;
};

} // namespace quillon::app
