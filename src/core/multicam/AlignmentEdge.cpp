#include "core/multicam/AlignmentEdge.h"

#include "core/common/DecodingError.h"
#include "core/common/DecodeFields.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace quillon::core {

namespace {

// The double whose shortest text equals the float's shortest text (0.35f is written 0.35), so the JSON
// reads back to the same float.
double shortestFloatAsDouble(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double d = value;
    std::from_chars(buffer, result.ptr, d);
    return d;
}

} // namespace

std::string_view toString(AlignmentEdgeKind kind) {
    switch (kind) {
    case AlignmentEdgeKind::audio:
        return "audio";
    case AlignmentEdgeKind::tc:
        return "tc";
    case AlignmentEdgeKind::fused:
        return "fused";
    }
    return "audio";
}

std::optional<AlignmentEdgeKind> alignmentEdgeKindFromString(std::string_view text) {
    for (auto k : {AlignmentEdgeKind::audio, AlignmentEdgeKind::tc, AlignmentEdgeKind::fused})
        if (toString(k) == text) return k;
    return std::nullopt;
}

void to_json(nlohmann::json& j, AlignmentEdgeKind kind) {
    j = std::string(toString(kind));
}

void from_json(const nlohmann::json& j, AlignmentEdgeKind& kind) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("alignment edge kind is not a string");
    const auto parsed = alignmentEdgeKindFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not an alignment edge kind: " + j.get<std::string>());
    kind = *parsed;
}

void to_json(nlohmann::json& j, const AlignmentEdge& e) {
    j = nlohmann::json::object();
    j["assetA"] = e.assetA;
    j["assetB"] = e.assetB;
    j["offsetMs"] = e.offsetMs;
    j["driftPPM"] = e.driftPPM;
    j["confidence"] = shortestFloatAsDouble(e.confidence);
    j["windowSeconds"] = e.windowSeconds;
    j["kind"] = e.kind;
}

void from_json(const nlohmann::json& j, AlignmentEdge& e) {
    using namespace detail;
    AlignmentEdge out;
    out.assetA = readString(requireMember(j, "assetA"), "assetA");
    out.assetB = readString(requireMember(j, "assetB"), "assetB");
    out.offsetMs = readDouble(requireMember(j, "offsetMs"), "offsetMs");
    out.driftPPM = readDouble(requireMember(j, "driftPPM"), "driftPPM");
    out.confidence = readFloat(requireMember(j, "confidence"), "confidence");
    out.windowSeconds = readDouble(requireMember(j, "windowSeconds"), "windowSeconds");
    out.kind = requireMember(j, "kind").get<AlignmentEdgeKind>();
    e = std::move(out);
}

void to_json(nlohmann::json& j, const AlignmentSolution& s) {
    j = nlohmann::json::object();
    j["assetID"] = s.assetID;
    j["offsetMs"] = s.offsetMs;
    j["driftPPM"] = s.driftPPM;
    j["confidence"] = shortestFloatAsDouble(s.confidence);
    if (s.tcDisagreementMs) j["tcDisagreementMs"] = *s.tcDisagreementMs;
}

void from_json(const nlohmann::json& j, AlignmentSolution& s) {
    using namespace detail;
    AlignmentSolution out;
    out.assetID = readString(requireMember(j, "assetID"), "assetID");
    out.offsetMs = readDouble(requireMember(j, "offsetMs"), "offsetMs");
    out.driftPPM = readDouble(requireMember(j, "driftPPM"), "driftPPM");
    out.confidence = readFloat(requireMember(j, "confidence"), "confidence");
    if (const auto* v = optionalMember(j, "tcDisagreementMs"))
        out.tcDisagreementMs = readDouble(*v, "tcDisagreementMs");
    s = std::move(out);
}

} // namespace quillon::core
