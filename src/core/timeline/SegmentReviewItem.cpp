#include "core/timeline/SegmentReviewItem.h"

#include "core/common/Text.h"
#include "core/common/DecodeFields.h"
#include "core/common/Rounding.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

std::optional<std::string> percentLabel(std::optional<double> value) {
    if (!value) return std::nullopt;
    return fmt::format("{}%", detail::roundHalfAwaySaturating(*value * 100));
}

} // namespace

std::optional<std::string> SegmentUsefulness::confidencePercentLabel() const {
    return percentLabel(confidence);
}
std::optional<std::string> SegmentUsefulness::boundaryPercentLabel() const {
    return percentLabel(boundaryConfidence);
}

void to_json(nlohmann::json& j, const SegmentUsefulness& u) {
    j = nlohmann::json::object();
    if (u.confidence) j["confidence"] = *u.confidence;
    if (u.boundaryConfidence) j["boundaryConfidence"] = *u.boundaryConfidence;
}

void from_json(const nlohmann::json& j, SegmentUsefulness& u) {
    SegmentUsefulness out;
    if (const auto* v = detail::optionalMember(j, "confidence"))
        out.confidence = detail::readDouble(*v, "confidence");
    if (const auto* v = detail::optionalMember(j, "boundaryConfidence"))
        out.boundaryConfidence = detail::readDouble(*v, "boundaryConfidence");
    u = out;
}

SegmentReviewItem::SegmentReviewItem(AssetID assetID, std::string_view segmentID, bool isAIProposed,
                                     std::int64_t proposedInMs, std::int64_t proposedOutMs, std::int64_t inMs,
                                     std::int64_t outMs, SegmentUsefulness usefulness,
                                     std::optional<std::string> name, std::optional<std::string> why,
                                     std::optional<std::string> model, std::optional<std::string> provider,
                                     std::optional<SegmentReviewVerdict> decision)
    : assetID(std::move(assetID)), segmentID(text::lowercased(segmentID)), isAIProposed(isAIProposed),
      proposedInMs(proposedInMs), proposedOutMs(proposedOutMs), inMs(inMs), outMs(outMs),
      usefulness(usefulness), name(std::move(name)), why(std::move(why)), model(std::move(model)),
      provider(std::move(provider)), decision(decision) {}

} // namespace quillon::core
