#include "core/timeline/MarkerInteraction.h"

#include "core/common/Rounding.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

namespace {

// The palette's claim on the "m" key on one layer (used by both entry points).
MarkerKeyFallback::Action paletteAwareAction(ModifierLayer layer, const LogSelectorProfile& profile) {
    using Action = MarkerKeyFallback::Action;
    if (profile.binding(layer, "m")) return Action::none;
    switch (layer) {
    case ModifierLayer::base:
        return Action::dropMarker;
    case ModifierLayer::shift:
        return profile.codeLayer(ModifierLayer::shift) ? Action::none : Action::jumpToNextMarker;
    default:
        return Action::none;
    }
}

} // namespace

MarkerKeyFallback::Action MarkerKeyFallback::action(std::string_view token, ModifierLayer layer,
                                                    const LogSelectorProfile& profile,
                                                    bool markerKeysEnabled) {
    if (!markerKeysEnabled || token != "m") return Action::none;
    return paletteAwareAction(layer, profile);
}

MarkerKeyFallback::Action MarkerKeyFallback::monitorAction(bool shiftPressed, bool taggingArmed,
                                                           const LogSelectorProfile& profile,
                                                           bool markerKeysEnabled, bool markerEditorOpen) {
    if (markerEditorOpen || !markerKeysEnabled) return Action::none;
    if (!taggingArmed) return shiftPressed ? Action::jumpToNextMarker : Action::dropMarker;
    return paletteAwareAction(shiftPressed ? ModifierLayer::shift : ModifierLayer::base, profile);
}

MarkerKeyFallback::Action MarkerKeyFallback::endKeyMonitorAction(bool taggingArmed,
                                                                 const LogSelectorProfile& profile,
                                                                 bool markerKeysEnabled,
                                                                 bool markerEditorOpen) {
    if (!markerKeysEnabled || markerEditorOpen) return Action::none;
    if (taggingArmed && profile.binding(ModifierLayer::base, endBindingToken)) return Action::none;
    return Action::dropMarker;
}

bool MarkerAutoOpenPolicy::mayClaim(std::optional<std::string_view> current, std::string_view /*fresh*/) {
    return !current.has_value();
}

std::optional<std::int64_t> ScrubSnap::nearest(std::span<const std::int64_t> candidates, std::int64_t tMs) {
    if (candidates.empty()) return std::nullopt;
    const auto it = std::lower_bound(candidates.begin(), candidates.end(), tMs);
    if (it == candidates.begin()) return *it;
    if (it == candidates.end()) return candidates.back();
    const std::int64_t later = *it;
    const std::int64_t earlier = *(it - 1);
    // Distances in unsigned arithmetic: both are non-negative and cannot overflow there.
    const auto toLater = static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(tMs);
    const auto toEarlier = static_cast<std::uint64_t>(tMs) - static_cast<std::uint64_t>(earlier);
    return toLater < toEarlier ? later : earlier;
}

double MarkerPinGeometry::x(std::int64_t tMs, std::int64_t durationMs, double width) {
    if (!(width > 0) || durationMs < 1) return 0;
    const double x = width * (static_cast<double>(tMs) / static_cast<double>(durationMs));
    return std::clamp(x, 0.0, width);
}

std::int64_t MarkerPinGeometry::tMs(double atX, std::int64_t durationMs, double width) {
    if (!(width > 0) || durationMs < 1) return 0;
    double fraction = atX / width;
    if (std::isnan(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return detail::roundHalfAwaySaturating(fraction * static_cast<double>(durationMs));
}

} // namespace quillon::core
