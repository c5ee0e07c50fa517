#include "core/multicam/MulticamStack.h"

#include "core/common/DecodingError.h"
#include "core/common/DecodeFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

std::string_view toString(MulticamSameMomentVerdict verdict) {
    switch (verdict) {
    case MulticamSameMomentVerdict::yes:
        return "yes";
    case MulticamSameMomentVerdict::no:
        return "no";
    case MulticamSameMomentVerdict::uncertain:
        return "uncertain";
    }
    return "uncertain";
}

std::optional<MulticamSameMomentVerdict> multicamSameMomentVerdictFromString(std::string_view text) {
    for (auto v : {MulticamSameMomentVerdict::yes, MulticamSameMomentVerdict::no,
                   MulticamSameMomentVerdict::uncertain})
        if (toString(v) == text) return v;
    return std::nullopt;
}

void to_json(nlohmann::json& j, MulticamSameMomentVerdict verdict) {
    j = std::string(toString(verdict));
}

void from_json(const nlohmann::json& j, MulticamSameMomentVerdict& verdict) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("same-moment verdict is not a string");
    const auto parsed = multicamSameMomentVerdictFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a same-moment verdict: " + j.get<std::string>());
    verdict = *parsed;
}

std::string_view toString(MulticamStack::Provenance provenance) {
    switch (provenance) {
    case MulticamStack::Provenance::audio:
        return "audio";
    case MulticamStack::Provenance::tc:
        return "tc";
    case MulticamStack::Provenance::fused:
        return "fused";
    case MulticamStack::Provenance::manual:
        return "manual";
    }
    return "manual";
}

std::optional<MulticamStack::Provenance> multicamProvenanceFromString(std::string_view text) {
    using P = MulticamStack::Provenance;
    for (auto p : {P::audio, P::tc, P::fused, P::manual})
        if (toString(p) == text) return p;
    return std::nullopt;
}

void to_json(nlohmann::json& j, MulticamStack::Provenance provenance) {
    j = std::string(toString(provenance));
}

void from_json(const nlohmann::json& j, MulticamStack::Provenance& provenance) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("stack provenance is not a string");
    const auto parsed = multicamProvenanceFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a stack provenance: " + j.get<std::string>());
    provenance = *parsed;
}

MulticamStack::Member::Member(std::string assetID, double offsetMs, double driftPPM, double confidence,
                              std::optional<double> tcDisagreementMs,
                              std::optional<MulticamSameMomentVerdict> aiVerdict,
                              std::optional<std::string> aiVerdictReason)
    : assetID(std::move(assetID)), offsetMs(offsetMs), driftPPM(driftPPM), confidence(confidence),
      tcDisagreementMs(tcDisagreementMs), aiVerdict(aiVerdict), aiVerdictReason(std::move(aiVerdictReason)) {}

MulticamStack::Member MulticamStack::Member::applyingVerdict(MulticamSameMomentVerdict verdict,
                                                             std::string reason) const {
    Member copy = *this;
    copy.aiVerdict = verdict;
    copy.aiVerdictReason = std::move(reason);
    return copy;
}

MulticamStack::MulticamStack(std::string id, std::vector<Member> members, double confidence,
                             Provenance provenance, Clock::time_point createdAt, Clock::time_point updatedAt)
    : id(std::move(id)), members(std::move(members)), confidence(confidence), provenance(provenance),
      createdAt(createdAt), updatedAt(updatedAt) {}

void to_json(nlohmann::json& j, const MulticamStack::Member& m) {
    j = nlohmann::json::object();
    j["assetID"] = m.assetID;
    j["offsetMs"] = m.offsetMs;
    j["driftPPM"] = m.driftPPM;
    j["confidence"] = m.confidence;
    if (m.tcDisagreementMs) j["tcDisagreementMs"] = *m.tcDisagreementMs;
    if (m.aiVerdict) j["aiVerdict"] = *m.aiVerdict;
    if (m.aiVerdictReason) j["aiVerdictReason"] = *m.aiVerdictReason;
}

void from_json(const nlohmann::json& j, MulticamStack::Member& m) {
    using namespace detail;
    MulticamStack::Member out;
    out.assetID = readString(requireMember(j, "assetID"), "assetID");
    out.offsetMs = readDouble(requireMember(j, "offsetMs"), "offsetMs");
    out.driftPPM = readDouble(requireMember(j, "driftPPM"), "driftPPM");
    out.confidence = readDouble(requireMember(j, "confidence"), "confidence");
    if (const auto* v = optionalMember(j, "tcDisagreementMs"))
        out.tcDisagreementMs = readDouble(*v, "tcDisagreementMs");
    if (const auto* v = optionalMember(j, "aiVerdict")) out.aiVerdict = v->get<MulticamSameMomentVerdict>();
    if (const auto* v = optionalMember(j, "aiVerdictReason"))
        out.aiVerdictReason = readString(*v, "aiVerdictReason");
    m = std::move(out);
}

void to_json(nlohmann::json& j, const MulticamStack& s) {
    j = nlohmann::json::object();
    j["id"] = s.id;
    j["members"] = s.members;
    j["confidence"] = s.confidence;
    j["provenance"] = s.provenance;
    j["createdAt"] = detail::unixSeconds(s.createdAt);
    j["updatedAt"] = detail::unixSeconds(s.updatedAt);
}

void from_json(const nlohmann::json& j, MulticamStack& s) {
    using namespace detail;
    MulticamStack out;
    out.id = readString(requireMember(j, "id"), "id");
    const auto& members = requireMember(j, "members");
    if (!members.is_array()) throw DecodingError::dataCorrupted("\"members\" is not an array");
    for (const auto& m : members)
        out.members.push_back(m.get<MulticamStack::Member>());
    out.confidence = readDouble(requireMember(j, "confidence"), "confidence");
    out.provenance = requireMember(j, "provenance").get<MulticamStack::Provenance>();
    out.createdAt = readDate(requireMember(j, "createdAt"), "createdAt");
    out.updatedAt = readDate(requireMember(j, "updatedAt"), "updatedAt");
    s = std::move(out);
}

} // namespace quillon::core
