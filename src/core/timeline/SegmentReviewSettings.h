#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// How far a model trusts a span's edges, as drawn.
enum class SegmentBoundaryTrust { unstated, firm, soft };

inline constexpr std::array<SegmentBoundaryTrust, 3> kAllSegmentBoundaryTrusts{
    SegmentBoundaryTrust::unstated, SegmentBoundaryTrust::firm, SegmentBoundaryTrust::soft};
std::string_view toString(SegmentBoundaryTrust trust);
std::optional<SegmentBoundaryTrust> segmentBoundaryTrustFromString(std::string_view text);

// The review's settings. Every value has a finite floor in 0.5...1 and a finite soft-below threshold in
// 0...1: the constructor clamps them.
struct SegmentReviewSettings {
    static constexpr std::string_view autoAcceptEnabledKey = "Quillon.segmentAutoAcceptEnabled";
    static constexpr std::string_view autoAcceptFloorKey = "Quillon.segmentAutoAcceptFloor";
    static constexpr std::string_view boundarySoftBelowKey = "Quillon.segmentBoundarySoftBelow";

    static constexpr bool defaultAutoAcceptEnabled = true;
    static constexpr double defaultAutoAcceptFloor = 0.95;
    static constexpr double minimumAutoAcceptFloor = 0.5;
    static constexpr double defaultBoundarySoftBelow = 0.6;

    SegmentReviewSettings() = default;
    SegmentReviewSettings(bool autoAcceptEnabled, double autoAcceptFloor, double boundarySoftBelow);

    static SegmentReviewSettings defaults() { return {}; }

    bool autoAcceptEnabled() const { return autoAcceptEnabled_; }
    double autoAcceptFloor() const { return autoAcceptFloor_; }
    double boundarySoftBelow() const { return boundarySoftBelow_; }

    // Non-finite gives the default; otherwise clamped into the bounds.
    static double clampFloor(double x);
    static double clampBoundary(double x);
    // From stored values (a missing or mistyped value is absent): absent values take the defaults.
    static SegmentReviewSettings resolve(std::optional<bool> storedEnabled, std::optional<double> storedFloor,
                                         std::optional<double> storedBoundary);

    // unstated for an absent or non-finite value; soft below the threshold; firm at or above it.
    SegmentBoundaryTrust boundaryTrust(std::optional<double> boundaryConfidence) const;

    bool operator==(const SegmentReviewSettings&) const = default;

private:
    bool autoAcceptEnabled_ = defaultAutoAcceptEnabled;
    double autoAcceptFloor_ = defaultAutoAcceptFloor;
    double boundarySoftBelow_ = defaultBoundarySoftBelow;
};

} // namespace quillon::core
