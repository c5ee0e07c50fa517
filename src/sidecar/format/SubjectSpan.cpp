#include "sidecar/format/SubjectSpan.h"

#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

void to_json(nlohmann::json& j, const SubjectSpan& s) {
    j = nlohmann::json::object();
    j["from_ms"] = s.fromMs;
    j["to_ms"] = s.toMs;
    j["confidence"] = s.confidence;
    if (!s.sources.empty()) j["sources"] = s.sources;
    j["updated_at"] = core::unixSeconds(s.updatedAt);
}

void from_json(const nlohmann::json& j, SubjectSpan& span) {
    detail::requireObject(j, "subject span");
    SubjectSpan s;
    s.fromMs = detail::requiredInt64(j, "from_ms");
    s.toMs = detail::requiredInt64(j, "to_ms");
    s.confidence = detail::optionalDouble(j, "confidence").value_or(0.0);
    if (const nlohmann::json* sources = core::JsonFields::member(j, "sources"))
        s.sources = core::JsonFields::asStringList(*sources).value_or(std::vector<std::string>{});
    s.updatedAt = detail::timestamp(j, "updated_at");
    span = std::move(s);
}

} // namespace quillon::sidecar
