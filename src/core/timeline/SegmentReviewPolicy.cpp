#include "core/timeline/SegmentReviewPolicy.h"

#include <algorithm>
#include <cmath>

namespace quillon::core {

std::string_view toString(SegmentReviewTier tier) {
    switch (tier) {
    case SegmentReviewTier::confirmed:
        return "confirmed";
    case SegmentReviewTier::autoAccepted:
        return "autoAccepted";
    case SegmentReviewTier::proposed:
        return "proposed";
    case SegmentReviewTier::rejected:
        return "rejected";
    }
    return "proposed";
}

std::optional<SegmentReviewTier> segmentReviewTierFromString(std::string_view text) {
    for (auto t : kAllSegmentReviewTiers)
        if (toString(t) == text) return t;
    return std::nullopt;
}

std::string_view toString(SegmentStripState state) {
    switch (state) {
    case SegmentStripState::confirmed:
        return "confirmed";
    case SegmentStripState::autoKept:
        return "autoKept";
    case SegmentStripState::toReview:
        return "toReview";
    }
    return "toReview";
}

std::optional<SegmentStripState> segmentStripStateFromString(std::string_view text) {
    for (auto s : kAllSegmentStripStates)
        if (toString(s) == text) return s;
    return std::nullopt;
}

SegmentReviewTier SegmentReviewPolicy::tier(bool isAIProposed, std::optional<SegmentReviewVerdict> decision,
                                            std::optional<double> confidence,
                                            const SegmentReviewSettings& settings) {
    if (decision)
        return *decision == SegmentReviewVerdict::rejected ? SegmentReviewTier::rejected
                                                           : SegmentReviewTier::confirmed;
    if (!isAIProposed) return SegmentReviewTier::confirmed;
    if (settings.autoAcceptEnabled() && confidence && std::isfinite(*confidence) &&
        *confidence >= settings.autoAcceptFloor())
        return SegmentReviewTier::autoAccepted;
    return SegmentReviewTier::proposed;
}

SegmentReviewTier SegmentReviewPolicy::tier(const SegmentReviewItem& item,
                                            const SegmentReviewSettings& settings) {
    return tier(item.isAIProposed, item.decision, item.usefulness.confidence, settings);
}

std::optional<SegmentStripState> SegmentReviewPolicy::stripState(bool isAIProposed,
                                                                 std::optional<SegmentReviewVerdict> decision,
                                                                 std::optional<double> confidence,
                                                                 const SegmentReviewSettings& settings) {
    switch (tier(isAIProposed, decision, confidence, settings)) {
    case SegmentReviewTier::confirmed:
        return SegmentStripState::confirmed;
    case SegmentReviewTier::autoAccepted:
        return SegmentStripState::autoKept;
    case SegmentReviewTier::proposed:
        return SegmentStripState::toReview;
    case SegmentReviewTier::rejected:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SegmentStripState> SegmentReviewPolicy::stripState(const SegmentReviewItem& item,
                                                                 const SegmentReviewSettings& settings) {
    return stripState(item.isAIProposed, item.decision, item.usefulness.confidence, settings);
}

std::map<SegmentReviewTier, int> SegmentReviewPolicy::tierCounts(const std::vector<SegmentReviewItem>& items,
                                                                 const SegmentReviewSettings& settings) {
    std::map<SegmentReviewTier, int> counts;
    for (const auto& item : items)
        ++counts[tier(item, settings)];
    return counts;
}

std::vector<SegmentReviewItem> SegmentReviewPolicy::filter(const std::vector<SegmentReviewItem>& items,
                                                           const std::set<SegmentReviewTier>& tiers,
                                                           const SegmentReviewSettings& settings) {
    std::vector<SegmentReviewItem> out;
    for (const auto& item : items)
        if (tiers.count(tier(item, settings))) out.push_back(item);
    std::stable_sort(out.begin(), out.end(), [](const SegmentReviewItem& a, const SegmentReviewItem& b) {
        if (a.inMs != b.inMs) return a.inMs < b.inMs;
        return a.segmentID < b.segmentID;
    });
    return out;
}

} // namespace quillon::core
