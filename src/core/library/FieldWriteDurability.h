#pragma once

#include "core/common/AssetID.h"
#include "core/library/SidecarCarrier.h"

#include <cstdint>
#include <vector>

namespace quillon::core {

// The small values shared by the field-write funnel and the sidecar write-through.
namespace FieldWriteDurability {

// After the n-th consecutive failed sidecar write of a clip, the write is retried after
// min(baseDelay × 2^(n−1), maxDelay) seconds while n is below maxAttempts; failure maxAttempts strands it.
struct RetryPolicy {
    std::int64_t maxAttempts = 4;
    double baseDelay = 2.0;
    double maxDelay = 30.0;

    // The wait before the next try after `attempts` consecutive failures.
    double delayAfter(std::int64_t attempts) const;
    bool operator==(const RetryPolicy&) const = default;
};

// A clip whose sidecar write was given up on, with the failed attempts it had then.
struct StrandedWrite {
    AssetID assetID;
    std::int64_t attempts = 0;

    const AssetID& id() const { return assetID; }
    bool operator==(const StrandedWrite&) const = default;
};

// The sidecar marks one funnel write asks for: its landed clips in write order and the carrier.
struct Plan {
    std::vector<AssetID> sidecarIDs;
    SidecarCarrier carrier = SidecarCarrier::jsonAndXMP;
    bool operator==(const Plan&) const = default;
};

// One clip's outcome of a funnel write.
struct Result {
    AssetID id;
    bool landed = false;
};

// The landed clips, in order, carried by both formats.
Plan plan(const std::vector<Result>& results);

} // namespace FieldWriteDurability

} // namespace quillon::core
