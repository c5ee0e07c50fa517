#include "core/jobs/AIFrameDefaultsStamp.h"

#include "core/platform/UserDefaults.h"

namespace quillon::core {

AIFrameDefaultsStamp::ObservedState::ObservedState(const UserDefaults& defaults,
                                                   const std::vector<std::string>& keysBeforeLaunch)
    : alreadyStamped(defaults.boolOr(stampedFlagKey, false)),
      hasScaleWithDuration(defaults.contains(scaleWithDurationKey)), hasImageLimit(defaults.contains(imageLimitKey)),
      hasSecondsPerFrame(defaults.contains(secondsPerFrameKey)) {
    for (const auto& key : keysBeforeLaunch) {
        if (key.starts_with("Quillon.") && key != stampedFlagKey) {
            priorUseDetected = true;
            break;
        }
    }
}

AIFrameDefaultsStamp::Plan AIFrameDefaultsStamp::plan(const ObservedState& state) {
    Plan plan;
    if (state.alreadyStamped) return plan;
    plan.markStamp = true;
    if (!state.priorUseDetected) return plan;
    if (!state.hasScaleWithDuration) plan.scaleWithDuration = true;
    if (!state.hasImageLimit) plan.imageLimit = 24;
    if (!state.hasSecondsPerFrame) plan.secondsPerFrame = 1.25;
    return plan;
}

void AIFrameDefaultsStamp::applyIfNeeded(UserDefaults& defaults, const std::vector<std::string>& keysBeforeLaunch,
                                         const Setters& setters) {
    const auto planned = plan(ObservedState(defaults, keysBeforeLaunch));
    if (planned.scaleWithDuration) setters.scaleWithDuration(*planned.scaleWithDuration);
    if (planned.imageLimit) setters.imageLimit(*planned.imageLimit);
    if (planned.secondsPerFrame) setters.secondsPerFrame(*planned.secondsPerFrame);
    if (planned.markStamp) defaults.setBool(stampedFlagKey, true);
}

} // namespace quillon::core
