#include "core/timeline/SegmentReviewDecision.h"

#include "core/common/DecodingError.h"
#include "core/common/Text.h"
#include "core/common/DecodeFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string_view toString(SegmentReviewVerdict verdict) {
    switch (verdict) {
    case SegmentReviewVerdict::accepted:
        return "accepted";
    case SegmentReviewVerdict::rejected:
        return "rejected";
    case SegmentReviewVerdict::boundaryAdjusted:
        return "boundaryAdjusted";
    }
    return "accepted";
}

std::optional<SegmentReviewVerdict> segmentReviewVerdictFromString(std::string_view text) {
    for (auto v : kAllSegmentReviewVerdicts)
        if (toString(v) == text) return v;
    return std::nullopt;
}

void to_json(nlohmann::json& j, SegmentReviewVerdict verdict) {
    j = std::string(toString(verdict));
}

void from_json(const nlohmann::json& j, SegmentReviewVerdict& verdict) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("segment review verdict is not a string");
    const auto parsed = segmentReviewVerdictFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a segment review verdict: " + j.get<std::string>());
    verdict = *parsed;
}

SegmentReviewDecision::SegmentReviewDecision(
    AssetID assetID, std::string_view segmentID, SegmentReviewVerdict verdict, std::int64_t proposedInMs,
    std::int64_t proposedOutMs, std::int64_t resolvedInMs, std::int64_t resolvedOutMs,
    std::optional<double> proposedConfidence, std::optional<double> proposedBoundaryConfidence,
    std::optional<std::string> model, std::optional<std::string> provider, Clock::time_point decidedAt)
    : assetID(std::move(assetID)), segmentID(text::lowercased(segmentID)), verdict(verdict),
      proposedInMs(proposedInMs), proposedOutMs(proposedOutMs), resolvedInMs(resolvedInMs),
      resolvedOutMs(resolvedOutMs), proposedConfidence(proposedConfidence),
      proposedBoundaryConfidence(proposedBoundaryConfidence), model(std::move(model)),
      provider(std::move(provider)), decidedAt(decidedAt) {}

std::optional<SegmentReviewDecision::BoundaryDelta> SegmentReviewDecision::boundaryDeltaMs() const {
    if (!movedBoundary()) return std::nullopt;
    return BoundaryDelta{resolvedInMs - proposedInMs, resolvedOutMs - proposedOutMs};
}

void to_json(nlohmann::json& j, const SegmentReviewDecision& d) {
    j = nlohmann::json::object();
    j["assetID"] = d.assetID;
    j["segmentID"] = d.segmentID;
    j["verdict"] = d.verdict;
    j["proposedInMs"] = d.proposedInMs;
    j["proposedOutMs"] = d.proposedOutMs;
    j["resolvedInMs"] = d.resolvedInMs;
    j["resolvedOutMs"] = d.resolvedOutMs;
    if (d.proposedConfidence) j["proposedConfidence"] = *d.proposedConfidence;
    if (d.proposedBoundaryConfidence) j["proposedBoundaryConfidence"] = *d.proposedBoundaryConfidence;
    if (d.model) j["model"] = *d.model;
    if (d.provider) j["provider"] = *d.provider;
    j["decidedAt"] = detail::unixSeconds(d.decidedAt);
}

void from_json(const nlohmann::json& j, SegmentReviewDecision& d) {
    using namespace detail;
    SegmentReviewDecision out;
    out.assetID = AssetID(readString(requireMember(j, "assetID"), "assetID"));
    out.segmentID = readString(requireMember(j, "segmentID"), "segmentID");
    out.verdict = requireMember(j, "verdict").get<SegmentReviewVerdict>();
    out.proposedInMs = readInt64(requireMember(j, "proposedInMs"), "proposedInMs");
    out.proposedOutMs = readInt64(requireMember(j, "proposedOutMs"), "proposedOutMs");
    out.resolvedInMs = readInt64(requireMember(j, "resolvedInMs"), "resolvedInMs");
    out.resolvedOutMs = readInt64(requireMember(j, "resolvedOutMs"), "resolvedOutMs");
    if (const auto* v = optionalMember(j, "proposedConfidence"))
        out.proposedConfidence = readDouble(*v, "proposedConfidence");
    if (const auto* v = optionalMember(j, "proposedBoundaryConfidence"))
        out.proposedBoundaryConfidence = readDouble(*v, "proposedBoundaryConfidence");
    if (const auto* v = optionalMember(j, "model")) out.model = readString(*v, "model");
    if (const auto* v = optionalMember(j, "provider")) out.provider = readString(*v, "provider");
    out.decidedAt = readDate(requireMember(j, "decidedAt"), "decidedAt");
    d = std::move(out);
}

} // namespace quillon::core
