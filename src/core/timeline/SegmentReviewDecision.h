#pragma once

#include "core/common/AssetID.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// What a reviewer decided about an AI-proposed segment.
enum class SegmentReviewVerdict { accepted, rejected, boundaryAdjusted };

inline constexpr std::array<SegmentReviewVerdict, 3> kAllSegmentReviewVerdicts{
    SegmentReviewVerdict::accepted, SegmentReviewVerdict::rejected, SegmentReviewVerdict::boundaryAdjusted};

std::string_view toString(SegmentReviewVerdict verdict);
std::optional<SegmentReviewVerdict> segmentReviewVerdictFromString(std::string_view text);
// Every verdict but a rejection vouches for the span.
inline bool isPositiveLabel(SegmentReviewVerdict verdict) {
    return verdict != SegmentReviewVerdict::rejected;
}

void to_json(nlohmann::json& j, SegmentReviewVerdict verdict);
void from_json(const nlohmann::json& j, SegmentReviewVerdict& verdict);

// One recorded review verdict with the span as proposed and as resolved.
struct SegmentReviewDecision {
    using Clock = std::chrono::system_clock;

    AssetID assetID;
    std::string segmentID; // lower-cased by the constructor; kept as stored when decoded
    SegmentReviewVerdict verdict = SegmentReviewVerdict::accepted;
    std::int64_t proposedInMs = 0;
    std::int64_t proposedOutMs = 0;
    std::int64_t resolvedInMs = 0;
    std::int64_t resolvedOutMs = 0;
    std::optional<double> proposedConfidence;
    std::optional<double> proposedBoundaryConfidence;
    std::optional<std::string> model;
    std::optional<std::string> provider;
    Clock::time_point decidedAt;

    SegmentReviewDecision() = default;
    SegmentReviewDecision(AssetID assetID, std::string_view segmentID, SegmentReviewVerdict verdict,
                          std::int64_t proposedInMs, std::int64_t proposedOutMs, std::int64_t resolvedInMs,
                          std::int64_t resolvedOutMs, std::optional<double> proposedConfidence,
                          std::optional<double> proposedBoundaryConfidence, std::optional<std::string> model,
                          std::optional<std::string> provider, Clock::time_point decidedAt);

    // The asset id's text, "|", the segment id.
    std::string id() const { return assetID.rawValue() + "|" + segmentID; }

    struct BoundaryDelta {
        std::int64_t in = 0;
        std::int64_t out = 0;
        bool operator==(const BoundaryDelta&) const = default;
    };
    bool movedBoundary() const { return resolvedInMs != proposedInMs || resolvedOutMs != proposedOutMs; }
    // Resolved minus proposed, absent when the boundary did not move.
    std::optional<BoundaryDelta> boundaryDeltaMs() const;

    bool operator==(const SegmentReviewDecision&) const = default;
};

// Keys are the field names; the optional fields are left out when absent. "decidedAt" is Unix seconds.
// Decoding fails with DecodingError on a missing or mistyped required field or an unknown verdict.
void to_json(nlohmann::json& j, const SegmentReviewDecision& decision);
void from_json(const nlohmann::json& j, SegmentReviewDecision& decision);

} // namespace quillon::core
