#pragma once

#include <optional>

namespace quillon::core {

// Maps a playhead time from one stack member to another.
struct MulticamTimeMapper {
    struct MemberPosition {
        double offsetMs = 0;
        double driftPPM = 0;
        bool operator==(const MemberPosition&) const = default;
    };

    // Never absent: a time before the target's start maps to 0 and, with a duration, one after its end
    // to its end. Equal positions skip the drift arithmetic.
    static double map(double sourceMs, MemberPosition source, MemberPosition target,
                      std::optional<double> targetDurationMs);
};

// When a member's placement is doubtful.
struct MulticamConfidence {
    static constexpr double lowThreshold = 0.5;
    // Below 0.5; NaN is not low.
    static bool isLow(double confidence) { return confidence < lowThreshold; }
};

// Whether the AI same-moment check can be attempted with the engine the user has.
struct MulticamValidationAvailability {
    static bool shouldAttempt(bool builtInSelected, bool builtInHasInstalledModel,
                              bool customEndpointConfigured) {
        return builtInSelected ? builtInHasInstalledModel : customEndpointConfigured;
    }
};

} // namespace quillon::core
