#include "core/timeline/SegmentRejectionLedger.h"

#include <algorithm>

namespace quillon::core {

namespace {

// b - a for b > a, exact over the whole signed range.
double positiveDifference(std::int64_t a, std::int64_t b) {
    return static_cast<double>(static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a));
}

} // namespace

double SegmentRejectionLedger::overlapFraction(const RejectedSpan& a, const RejectedSpan& b) {
    const std::int64_t interLo = std::max(a.inMs, b.inMs);
    const std::int64_t interHi = std::min(a.outMs, b.outMs);
    if (interHi <= interLo) return 0;
    const std::int64_t unionLo = std::min(a.inMs, b.inMs);
    const std::int64_t unionHi = std::max(a.outMs, b.outMs);
    if (unionHi <= unionLo) return 0;
    return positiveDifference(interLo, interHi) / positiveDifference(unionLo, unionHi);
}

bool SegmentRejectionLedger::isSuppressed(std::int64_t proposedInMs, std::int64_t proposedOutMs,
                                          const std::vector<RejectedSpan>& rejected, double threshold) {
    const RejectedSpan proposal(proposedInMs, proposedOutMs);
    if (proposal.inMs == proposal.outMs) return false;
    for (const auto& r : rejected) {
        const bool overlaps = std::min(proposal.outMs, r.outMs) > std::max(proposal.inMs, r.inMs);
        if (overlaps ? threshold <= overlapFraction(proposal, r) : threshold <= 0) return true;
    }
    return false;
}

} // namespace quillon::core
