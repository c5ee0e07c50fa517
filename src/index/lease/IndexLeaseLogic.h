#pragma once

#include "index/lease/IndexLeaseFileSystem.h"
#include "index/lease/IndexLeaseIdentity.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

// The lease's constants and pure decisions over one snapshot of the lock file. Of the identity only
// the host id counts: the machine, not the process, owns a lease.
namespace IndexLeaseLogic {

using Clock = std::chrono::system_clock;

inline constexpr std::chrono::seconds ttl{90};
inline constexpr std::chrono::seconds heartbeatInterval{30};
inline constexpr std::chrono::milliseconds settleInterval{300};

enum class ClaimReason { absent, sameHost, stale, corruptStale };
std::string_view toString(ClaimReason reason);
std::optional<ClaimReason> claimReasonFromString(std::string_view text);

struct AcquisitionDecision {
    enum class Kind { claim, deny };
    Kind kind = Kind::deny;
    ClaimReason reason = ClaimReason::absent; // for claim
    std::optional<std::string> holderName;    // for deny
    bool operator==(const AcquisitionDecision&) const = default;
    static AcquisitionDecision claim(ClaimReason reason) { return {Kind::claim, reason, std::nullopt}; }
    static AcquisitionDecision deny(std::optional<std::string> holder) {
        return {Kind::deny, ClaimReason::absent, std::move(holder)};
    }
};

struct HeartbeatAction {
    enum class Kind { reassert, lost };
    Kind kind = Kind::reassert;
    std::optional<std::string> holderName; // for lost
    bool operator==(const HeartbeatAction&) const = default;
    static HeartbeatAction reassert() { return {Kind::reassert, std::nullopt}; }
    static HeartbeatAction lost(std::optional<std::string> holder) { return {Kind::lost, std::move(holder)}; }
};

// Stale when both the file's modification time and the claimed heartbeat (an absent one counting as
// the distant past) are more than ttl before `now`; exactly ttl is not stale.
bool isStale(std::optional<Clock::time_point> modificationDate,
             std::optional<Clock::time_point> claimedHeartbeat, Clock::time_point now);
AcquisitionDecision acquisitionDecision(const std::optional<IndexLeaseSnapshot>& snapshot,
                                        const IndexLeaseIdentity& identity, Clock::time_point now);
bool confirmsOwnership(const std::optional<IndexLeaseSnapshot>& reread, const IndexLeaseIdentity& identity);
HeartbeatAction heartbeatAction(const std::optional<IndexLeaseSnapshot>& snapshot,
                                const IndexLeaseIdentity& identity);
bool shouldDeleteOnRelease(const std::optional<IndexLeaseSnapshot>& snapshot,
                           const IndexLeaseIdentity& identity, std::string_view leaseToken);

} // namespace IndexLeaseLogic

} // namespace quillon::index
