#include "core/timeline/KeystoneVerdict.h"

#include "core/common/DecodingError.h"
#include "core/common/DecodeFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

template <typename E, typename Parse> E decodeEnum(const nlohmann::json& j, Parse parse, const char* what) {
    if (!j.is_string()) throw DecodingError::dataCorrupted(std::string(what) + " is not a string");
    const auto parsed = parse(j.get_ref<const std::string&>());
    if (!parsed)
        throw DecodingError::dataCorrupted(std::string("not a ") + what + ": " + j.get<std::string>());
    return *parsed;
}

} // namespace

std::string_view toString(KeystoneSubtype subtype) {
    switch (subtype) {
    case KeystoneSubtype::editedPackage:
        return "edited-package";
    case KeystoneSubtype::continuousTake:
        return "continuous-take";
    case KeystoneSubtype::continuousTakeUnclassified:
        return "continuous-take-unclassified";
    case KeystoneSubtype::multicamEventItem:
        return "multicam-event-item";
    }
    return "edited-package";
}

std::optional<KeystoneSubtype> keystoneSubtypeFromString(std::string_view text) {
    for (auto s : {KeystoneSubtype::editedPackage, KeystoneSubtype::continuousTake,
                   KeystoneSubtype::continuousTakeUnclassified, KeystoneSubtype::multicamEventItem})
        if (toString(s) == text) return s;
    return std::nullopt;
}

std::string_view verb(KeystoneSubtype subtype) {
    switch (subtype) {
    case KeystoneSubtype::editedPackage:
        return "Detect edits";
    case KeystoneSubtype::continuousTake:
        return "Chapter this interview";
    case KeystoneSubtype::continuousTakeUnclassified:
        return "Chapter this clip";
    case KeystoneSubtype::multicamEventItem:
        return "Stack angles";
    }
    return "Detect edits";
}

KeystoneBreakdownAction breakdownAction(KeystoneSubtype subtype) {
    switch (subtype) {
    case KeystoneSubtype::editedPackage:
        return KeystoneBreakdownAction::detectEdits(BoundaryKind::edit);
    case KeystoneSubtype::continuousTake:
    case KeystoneSubtype::continuousTakeUnclassified:
        return KeystoneBreakdownAction::detectEdits(BoundaryKind::framingChange);
    case KeystoneSubtype::multicamEventItem:
        return KeystoneBreakdownAction::showMulticamStack();
    }
    return KeystoneBreakdownAction::detectEdits(BoundaryKind::edit);
}

std::string_view toString(KeystoneStanding standing) {
    switch (standing) {
    case KeystoneStanding::keystone:
        return "keystone";
    case KeystoneStanding::candidate:
        return "candidate";
    case KeystoneStanding::notKeystone:
        return "not-keystone";
    }
    return "not-keystone";
}

std::optional<KeystoneStanding> keystoneStandingFromString(std::string_view text) {
    for (auto s : {KeystoneStanding::keystone, KeystoneStanding::candidate, KeystoneStanding::notKeystone})
        if (toString(s) == text) return s;
    return std::nullopt;
}

std::string_view toString(KeystoneCostClass costClass) {
    switch (costClass) {
    case KeystoneCostClass::sweep:
        return "sweep";
    case KeystoneCostClass::onDemand:
        return "onDemand";
    case KeystoneCostClass::unknown:
        return "unknown";
    }
    return "unknown";
}

std::optional<KeystoneCostClass> keystoneCostClassFromString(std::string_view text) {
    for (auto c : {KeystoneCostClass::sweep, KeystoneCostClass::onDemand, KeystoneCostClass::unknown})
        if (toString(c) == text) return c;
    return std::nullopt;
}

void to_json(nlohmann::json& j, KeystoneSubtype subtype) {
    j = std::string(toString(subtype));
}
void from_json(const nlohmann::json& j, KeystoneSubtype& subtype) {
    subtype = decodeEnum<KeystoneSubtype>(j, keystoneSubtypeFromString, "keystone subtype");
}
void to_json(nlohmann::json& j, KeystoneStanding standing) {
    j = std::string(toString(standing));
}
void from_json(const nlohmann::json& j, KeystoneStanding& standing) {
    standing = decodeEnum<KeystoneStanding>(j, keystoneStandingFromString, "keystone standing");
}
void to_json(nlohmann::json& j, KeystoneCostClass costClass) {
    j = std::string(toString(costClass));
}
void from_json(const nlohmann::json& j, KeystoneCostClass& costClass) {
    costClass = decodeEnum<KeystoneCostClass>(j, keystoneCostClassFromString, "keystone cost class");
}

void to_json(nlohmann::json& j, const KeystoneVerdict& v) {
    j = nlohmann::json::object();
    j["subtype"] = v.subtype;
    j["standing"] = v.standing;
    j["cutCount"] = v.cutCount;
    j["cutsPerMinute"] = v.cutsPerMinute;
    if (v.speechCoverage) j["speechCoverage"] = *v.speechCoverage;
    j["durationMs"] = v.durationMs;
    j["confidence"] = v.confidence;
    j["evidence"] = v.evidence;
}

void from_json(const nlohmann::json& j, KeystoneVerdict& v) {
    using namespace detail;
    KeystoneVerdict out;
    out.subtype = requireMember(j, "subtype").get<KeystoneSubtype>();
    out.standing = requireMember(j, "standing").get<KeystoneStanding>();
    out.cutCount = readInt64(requireMember(j, "cutCount"), "cutCount");
    out.cutsPerMinute = readDouble(requireMember(j, "cutsPerMinute"), "cutsPerMinute");
    if (const auto* c = optionalMember(j, "speechCoverage"))
        out.speechCoverage = readDouble(*c, "speechCoverage");
    out.durationMs = readInt64(requireMember(j, "durationMs"), "durationMs");
    out.confidence = readDouble(requireMember(j, "confidence"), "confidence");
    out.evidence = readString(requireMember(j, "evidence"), "evidence");
    v = std::move(out);
}

} // namespace quillon::core
