#include "core/timeline/SegmentReviewSettings.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

std::string_view toString(SegmentBoundaryTrust trust) {
    switch (trust) {
    case SegmentBoundaryTrust::unstated:
        return "unstated";
    case SegmentBoundaryTrust::firm:
        return "firm";
    case SegmentBoundaryTrust::soft:
        return "soft";
    }
    return "unstated";
}

std::optional<SegmentBoundaryTrust> segmentBoundaryTrustFromString(std::string_view text) {
    for (auto t : kAllSegmentBoundaryTrusts)
        if (toString(t) == text) return t;
    return std::nullopt;
}

SegmentReviewSettings::SegmentReviewSettings(bool autoAcceptEnabled, double autoAcceptFloor,
                                             double boundarySoftBelow)
    : autoAcceptEnabled_(autoAcceptEnabled), autoAcceptFloor_(clampFloor(autoAcceptFloor)),
      boundarySoftBelow_(clampBoundary(boundarySoftBelow)) {}

double SegmentReviewSettings::clampFloor(double x) {
    if (!std::isfinite(x)) return defaultAutoAcceptFloor;
    return std::clamp(x, minimumAutoAcceptFloor, 1.0);
}

double SegmentReviewSettings::clampBoundary(double x) {
    if (!std::isfinite(x)) return defaultBoundarySoftBelow;
    return std::clamp(x, 0.0, 1.0);
}

SegmentReviewSettings SegmentReviewSettings::resolve(std::optional<bool> storedEnabled,
                                                     std::optional<double> storedFloor,
                                                     std::optional<double> storedBoundary) {
    return SegmentReviewSettings(storedEnabled.value_or(defaultAutoAcceptEnabled),
                                 storedFloor.value_or(defaultAutoAcceptFloor),
                                 storedBoundary.value_or(defaultBoundarySoftBelow));
}

SegmentBoundaryTrust SegmentReviewSettings::boundaryTrust(std::optional<double> c) const {
    if (!c || !std::isfinite(*c)) return SegmentBoundaryTrust::unstated;
    return *c < boundarySoftBelow_ ? SegmentBoundaryTrust::soft : SegmentBoundaryTrust::firm;
}

} // namespace quillon::core
