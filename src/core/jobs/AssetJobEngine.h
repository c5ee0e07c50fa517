#pragma once

#include "core/jobs/AmbientLane.h"
#include "core/jobs/AssetJobKind.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace quillon::core {

// The library's job engine: for now, the ambient lanes that show background passes as one line of
// progress each. Thread-safe.
class AssetJobEngine {
public:
    using Clock = std::chrono::system_clock;

    // A lane shows once its total exceeds this many units...
    static constexpr std::int64_t kVisibleTotalAbove = 11;
    // ...or once it is older than this with work outstanding.
    static constexpr std::chrono::seconds kVisibleAfter{2};

    // The current lane of `kind`; none before any work was announced.
    std::optional<AmbientLane> ambientLane(AssetJobKind kind) const;
    // Adds `units` (negative counts as none) to the lane's total, first creating the lane (started at
    // `now`, hidden) when there is none. Both notes re-check visibility; a shown lane stays shown.
    void noteAmbientWork(AssetJobKind kind, std::int64_t units, Clock::time_point now);
    // Adds `units` to the lane's done count, capped at its total; nothing without a lane.
    void noteAmbientProgress(AssetJobKind kind, std::int64_t units, Clock::time_point now);
    // Re-applies the visibility rule at `now` to every hidden lane with work remaining (time alone can
    // make a lane visible); answers the kinds this call made visible.
    std::vector<AssetJobKind> refreshAmbientVisibility(Clock::time_point now);

private:
    static void updateVisibility(AmbientLane& lane, Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<AssetJobKind, AmbientLane> lanes_;
};

} // namespace quillon::core
