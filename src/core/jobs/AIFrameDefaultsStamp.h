#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

class UserDefaults;

// The one-time migration that keeps the AI frame settings of earlier versions for people who used
// them: a machine with prior use and none of the three keys set gets the earlier values; a fresh
// installation only gets the stamp.
struct AIFrameDefaultsStamp {
    static constexpr std::string_view stampedFlagKey = "Quillon.aiFrameDefaultsStampedV1";
    static constexpr std::string_view scaleWithDurationKey = "Quillon.aiFramesScaleWithDuration";
    static constexpr std::string_view imageLimitKey = "Quillon.aiModelImageLimit";
    static constexpr std::string_view secondsPerFrameKey = "Quillon.aiFrameSecondsPerFrame";

    struct ObservedState {
        bool alreadyStamped = false;
        bool hasScaleWithDuration = false;
        bool hasImageLimit = false;
        bool hasSecondsPerFrame = false;
        bool priorUseDetected = false;

        // Prior use is judged from `keysBeforeLaunch`, the keys the domain held before this launch
        // wrote any (its own migrations and device id would otherwise always count as prior use).
        ObservedState(const UserDefaults& defaults, const std::vector<std::string>& keysBeforeLaunch);
        ObservedState() = default;
    };

    struct Plan {
        std::optional<bool> scaleWithDuration;
        std::optional<std::int64_t> imageLimit;
        std::optional<double> secondsPerFrame;
        bool markStamp = false;
        bool operator==(const Plan&) const = default;
    };

    // Where the planned values go: the owners of the three settings, which store them under their keys.
    struct Setters {
        std::function<void(bool)> scaleWithDuration;
        std::function<void(std::int64_t)> imageLimit;
        std::function<void(double)> secondsPerFrame;
    };

    static Plan plan(const ObservedState& state);
    // Observes and plans, hands the plan's values to `setters`, then stores the stamp.
    static void applyIfNeeded(UserDefaults& defaults, const std::vector<std::string>& keysBeforeLaunch,
                              const Setters& setters);
};

} // namespace quillon::core
