#include "index/lease/IndexLeaseLogic.h"

#include "core/time/UnixTime.h"

#include <algorithm>

namespace quillon::index::IndexLeaseLogic {

std::string_view toString(ClaimReason reason) {
    switch (reason) {
    case ClaimReason::absent:
        return "absent";
    case ClaimReason::sameHost:
        return "sameHost";
    case ClaimReason::stale:
        return "stale";
    case ClaimReason::corruptStale:
        return "corruptStale";
    }
    return "absent";
}

std::optional<ClaimReason> claimReasonFromString(std::string_view text) {
    for (ClaimReason r :
         {ClaimReason::absent, ClaimReason::sameHost, ClaimReason::stale, ClaimReason::corruptStale})
        if (toString(r) == text) return r;
    return std::nullopt;
}

bool isStale(std::optional<Clock::time_point> modificationDate,
             std::optional<Clock::time_point> claimedHeartbeat, Clock::time_point now) {
    const Clock::time_point distantPast = Clock::time_point::min();
    const Clock::time_point latest =
        std::max(modificationDate.value_or(distantPast), claimedHeartbeat.value_or(distantPast));
    if (latest == distantPast) return true;
    // In double seconds: a date far from now cannot overflow the clock's integer ticks.
    const auto seconds = [](Clock::time_point t) { return core::unixSeconds(t); };
    return seconds(now) - seconds(latest) > static_cast<double>(ttl.count());
}

AcquisitionDecision acquisitionDecision(const std::optional<IndexLeaseSnapshot>& snapshot,
                                        const IndexLeaseIdentity& identity, Clock::time_point now) {
    if (!snapshot) return AcquisitionDecision::claim(ClaimReason::absent);
    if (!snapshot->payload) {
        if (isStale(snapshot->modificationDate, std::nullopt, now))
            return AcquisitionDecision::claim(ClaimReason::corruptStale);
        return AcquisitionDecision::deny(std::nullopt);
    }
    const IndexLeaseLockPayload& payload = *snapshot->payload;
    if (payload.hostID == identity.hostID) return AcquisitionDecision::claim(ClaimReason::sameHost);
    if (isStale(snapshot->modificationDate, payload.heartbeatAt, now))
        return AcquisitionDecision::claim(ClaimReason::stale);
    return AcquisitionDecision::deny(payload.hostName);
}

bool confirmsOwnership(const std::optional<IndexLeaseSnapshot>& reread, const IndexLeaseIdentity& identity) {
    return reread && reread->payload && reread->payload->hostID == identity.hostID;
}

HeartbeatAction heartbeatAction(const std::optional<IndexLeaseSnapshot>& snapshot,
                                const IndexLeaseIdentity& identity) {
    if (!snapshot || !snapshot->payload || snapshot->payload->hostID == identity.hostID)
        return HeartbeatAction::reassert();
    return HeartbeatAction::lost(snapshot->payload->hostName);
}

bool shouldDeleteOnRelease(const std::optional<IndexLeaseSnapshot>& snapshot,
                           const IndexLeaseIdentity& identity, std::string_view leaseToken) {
    return snapshot && snapshot->payload && snapshot->payload->hostID == identity.hostID &&
           snapshot->payload->leaseToken && *snapshot->payload->leaseToken == leaseToken;
}

} // namespace quillon::index::IndexLeaseLogic
