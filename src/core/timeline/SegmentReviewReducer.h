#pragma once

#include "core/common/AssetID.h"
#include "core/timeline/SegmentReviewDecision.h"
#include "core/timeline/SegmentReviewItem.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::core {

// A reviewer's action on one segment.
struct SegmentReviewAction {
    enum class Kind { accept, reject, adjustBoundary };
    Kind kind = Kind::accept;
    std::string segmentID;
    std::int64_t inMs = 0; // adjustBoundary only
    std::int64_t outMs = 0;

    static SegmentReviewAction accept(std::string segmentID) {
        return {Kind::accept, std::move(segmentID), 0, 0};
    }
    static SegmentReviewAction reject(std::string segmentID) {
        return {Kind::reject, std::move(segmentID), 0, 0};
    }
    static SegmentReviewAction adjustBoundary(std::string segmentID, std::int64_t inMs, std::int64_t outMs) {
        return {Kind::adjustBoundary, std::move(segmentID), inMs, outMs};
    }
    bool operator==(const SegmentReviewAction&) const = default;
};

// Work the caller carries out against the clip's index, in the order given.
struct RecordDecisionEffect {
    SegmentReviewDecision decision;
    bool operator==(const RecordDecisionEffect&) const = default;
};
struct TombstoneSegmentEffect {
    AssetID assetID;
    std::string segmentID;
    bool operator==(const TombstoneSegmentEffect&) const = default;
};
struct ReviseSpanEffect {
    AssetID assetID;
    std::string segmentID;
    std::int64_t inMs = 0;
    std::int64_t outMs = 0;
    bool operator==(const ReviseSpanEffect&) const = default;
};
using SegmentReviewEffect = std::variant<RecordDecisionEffect, TombstoneSegmentEffect, ReviseSpanEffect>;

// Turns review actions into new item states and effects. A decided segment is never decided again.
struct SegmentReviewReducer {
    struct Outcome {
        std::vector<SegmentReviewItem> items;
        std::vector<SegmentReviewEffect> effects;
        bool changed() const { return !effects.empty(); }
        bool operator==(const Outcome&) const = default;
    };

    static Outcome reduce(std::vector<SegmentReviewItem> items, const SegmentReviewAction& action,
                          std::chrono::system_clock::time_point now);
    // Applied in order, all with the same time; effects concatenated in action order.
    static Outcome reduce(std::vector<SegmentReviewItem> items,
                          const std::vector<SegmentReviewAction>& actions,
                          std::chrono::system_clock::time_point now);
};

} // namespace quillon::core
