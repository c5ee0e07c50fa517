#include "sidecar/format/ClipReasoning.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/suggestions/ClipEvidence.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

core::ClipEvidence ClipReasoning::merged(const core::ClipEvidence& into) const {
    core::ClipEvidence out = into;
    if (!actions.empty()) out.actions = actions;
    if (shot) out.shot = shot;
    if (side) out.side = side;
    if (team) out.team = team;
    if (good) out.good = good;
    const auto layProse = [](const std::optional<std::string>& text, std::optional<std::string>& target) {
        if (!text) return;
        std::string trimmed = core::text::trimmed(*text);
        if (!trimmed.empty()) target = std::move(trimmed);
    };
    layProse(rationale, out.rationale);
    layProse(actionFragment, out.actionFragment);
    if (!principals.empty()) out.principals = principals;
    for (const auto& [key, values] : fields)
        if (!values.empty()) out.extraFields[key] = values;
    return out;
}

void to_json(nlohmann::json& j, const ClipReasoning& r) {
    j = nlohmann::json::object();
    if (!r.actions.empty()) j["actions"] = r.actions;
    if (r.shot) j["shot"] = *r.shot;
    if (r.side) j["side"] = *r.side;
    if (r.team) j["team"] = *r.team;
    if (r.good) j["good"] = *r.good;
    if (r.rationale) j["rationale"] = *r.rationale;
    if (!r.fields.empty()) j["fields"] = r.fields;
    if (r.actionFragment) j["action"] = *r.actionFragment;
    if (!r.principals.empty()) j["principals"] = r.principals;
}

void from_json(const nlohmann::json& j, ClipReasoning& reasoning) {
    detail::requireObject(j, "reasoning");
    ClipReasoning r;
    if (const nlohmann::json* fields = core::JsonFields::member(j, "fields")) {
        auto map = core::JsonFields::asStringListMap(*fields);
        if (!map) throw core::DecodingError::dataCorrupted("fields: expected an object of string arrays");
        r.fields = std::move(*map);
    }
    const auto firstOf = [&r](const char* key) -> std::optional<std::string> {
        const auto it = r.fields.find(key);
        if (it == r.fields.end() || it->second.empty()) return std::nullopt;
        return it->second.front();
    };
    r.actions = detail::optionalStringList(j, "actions").value_or(std::vector<std::string>{});
    if (r.actions.empty()) {
        if (const auto it = r.fields.find("action"); it != r.fields.end()) r.actions = it->second;
    }
    r.shot = detail::optionalString(j, "shot");
    if (!r.shot) r.shot = firstOf("shot");
    r.side = detail::optionalString(j, "side");
    if (!r.side) r.side = firstOf("side");
    r.team = detail::optionalString(j, "team");
    if (!r.team) r.team = firstOf("team");
    r.good = detail::optionalBool(j, "good");
    r.rationale = detail::optionalString(j, "rationale");
    r.actionFragment = detail::optionalString(j, "action");
    r.principals = detail::optionalStringList(j, "principals").value_or(std::vector<std::string>{});
    reasoning = std::move(r);
}

} // namespace quillon::sidecar
