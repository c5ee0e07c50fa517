#pragma once

#include "core/timeline/SegmentReviewItem.h"
#include "core/timeline/SegmentReviewSettings.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace quillon::core {

enum class SegmentReviewTier { confirmed, autoAccepted, proposed, rejected };

inline constexpr std::array<SegmentReviewTier, 4> kAllSegmentReviewTiers{
    SegmentReviewTier::confirmed, SegmentReviewTier::autoAccepted, SegmentReviewTier::proposed,
    SegmentReviewTier::rejected};
std::string_view toString(SegmentReviewTier tier);
std::optional<SegmentReviewTier> segmentReviewTierFromString(std::string_view text);
inline bool awaitsReview(SegmentReviewTier tier) {
    return tier == SegmentReviewTier::proposed;
}

// How a segment is drawn on the segment strip.
enum class SegmentStripState { confirmed, autoKept, toReview };

inline constexpr std::array<SegmentStripState, 3> kAllSegmentStripStates{
    SegmentStripState::confirmed, SegmentStripState::autoKept, SegmentStripState::toReview};
std::string_view toString(SegmentStripState state);
std::optional<SegmentStripState> segmentStripStateFromString(std::string_view text);
inline bool isVouchedForByAPerson(SegmentStripState state) {
    return state == SegmentStripState::confirmed;
}

// Review tiers, strip states, counts and filters of segments under the settings in force.
struct SegmentReviewPolicy {
    static SegmentReviewTier tier(bool isAIProposed, std::optional<SegmentReviewVerdict> decision,
                                  std::optional<double> confidence, const SegmentReviewSettings& settings);
    static SegmentReviewTier tier(const SegmentReviewItem& item, const SegmentReviewSettings& settings);
    // Absent for a rejected segment (not drawn).
    static std::optional<SegmentStripState> stripState(bool isAIProposed,
                                                       std::optional<SegmentReviewVerdict> decision,
                                                       std::optional<double> confidence,
                                                       const SegmentReviewSettings& settings);
    static std::optional<SegmentStripState> stripState(const SegmentReviewItem& item,
                                                       const SegmentReviewSettings& settings);
    // Tiers without items have no entry.
    static std::map<SegmentReviewTier, int> tierCounts(const std::vector<SegmentReviewItem>& items,
                                                       const SegmentReviewSettings& settings);
    // Items in the given tiers, by in-point, then segment id (stable).
    static std::vector<SegmentReviewItem> filter(const std::vector<SegmentReviewItem>& items,
                                                 const std::set<SegmentReviewTier>& tiers,
                                                 const SegmentReviewSettings& settings);
};

} // namespace quillon::core
