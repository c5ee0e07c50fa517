#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/palette/ModifierLayer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillon::core {

// The bare "m" and End keys: drop a marker or jump to the next one, unless the palette claims the key.
struct MarkerKeyFallback {
    enum class Action { dropMarker, jumpToNextMarker, none };

    // The key token under which a palette binds the End key.
    static constexpr std::string_view endBindingToken = "end";

    // For a key press the log input controller did not otherwise consume.
    static Action action(std::string_view token, ModifierLayer layer, const LogSelectorProfile& profile,
                         bool markerKeysEnabled);
    // The application-wide key monitor's "m" key.
    static Action monitorAction(bool shiftPressed, bool taggingArmed, const LogSelectorProfile& profile,
                                bool markerKeysEnabled, bool markerEditorOpen);
    // The End key: drops a marker, never jumps.
    static Action endKeyMonitorAction(bool taggingArmed, const LogSelectorProfile& profile,
                                      bool markerKeysEnabled, bool markerEditorOpen);
};

// Which new marker may open its editor by itself: only one while no other holds the claim.
struct MarkerAutoOpenPolicy {
    static bool mayClaim(std::optional<std::string_view> current, std::string_view fresh);
};

// The nearest of ascending candidate times; a tie goes to the earlier candidate.
struct ScrubSnap {
    static std::optional<std::int64_t> nearest(std::span<const std::int64_t> candidates, std::int64_t tMs);
};

// Marker pins on a strip: time to x and back.
struct MarkerPinGeometry {
    static double x(std::int64_t tMs, std::int64_t durationMs, double width);
    static std::int64_t tMs(double atX, std::int64_t durationMs, double width);
};

} // namespace quillon::core
