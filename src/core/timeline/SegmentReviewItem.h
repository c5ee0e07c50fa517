#pragma once

#include "core/common/AssetID.h"
#include "core/timeline/SegmentReviewDecision.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A model's confidences for one proposed span.
struct SegmentUsefulness {
    std::optional<double> confidence;         // that the span is useful, 0...1
    std::optional<double> boundaryConfidence; // in the span's edges, 0...1

    static SegmentUsefulness unstated() { return {}; }
    bool statesConfidence() const { return confidence.has_value(); }
    bool statesBoundaryConfidence() const { return boundaryConfidence.has_value(); }
    // "87%" (value × 100, halves away from zero); absent when the field is.
    std::optional<std::string> confidencePercentLabel() const;
    std::optional<std::string> boundaryPercentLabel() const;

    bool operator==(const SegmentUsefulness&) const = default;
};

// Keys "confidence" and "boundaryConfidence"; absent fields are left out and may be missing.
void to_json(nlohmann::json& j, const SegmentUsefulness& usefulness);
void from_json(const nlohmann::json& j, SegmentUsefulness& usefulness);

// One segment of a clip as the review sees it.
struct SegmentReviewItem {
    AssetID assetID;
    std::string segmentID; // lower-cased by the constructor
    bool isAIProposed = false;
    std::int64_t proposedInMs = 0;
    std::int64_t proposedOutMs = 0;
    std::int64_t inMs = 0; // the current span, after any boundary adjustment
    std::int64_t outMs = 0;
    SegmentUsefulness usefulness;
    std::optional<std::string> name;
    std::optional<std::string> why;
    std::optional<std::string> model;
    std::optional<std::string> provider;
    std::optional<SegmentReviewVerdict> decision; // absent while undecided

    SegmentReviewItem() = default;
    SegmentReviewItem(AssetID assetID, std::string_view segmentID, bool isAIProposed,
                      std::int64_t proposedInMs, std::int64_t proposedOutMs, std::int64_t inMs,
                      std::int64_t outMs, SegmentUsefulness usefulness, std::optional<std::string> name,
                      std::optional<std::string> why, std::optional<std::string> model,
                      std::optional<std::string> provider, std::optional<SegmentReviewVerdict> decision);

    std::string id() const { return assetID.rawValue() + "|" + segmentID; }
    std::int64_t durationMs() const { return std::max<std::int64_t>(outMs - inMs, 0); }
    bool boundaryWasAdjusted() const { return inMs != proposedInMs || outMs != proposedOutMs; }

    bool operator==(const SegmentReviewItem&) const = default;
};

} // namespace quillon::core
