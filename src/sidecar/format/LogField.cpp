#include "sidecar/format/LogField.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

void to_json(nlohmann::json& j, const LogField& field) {
    j = nlohmann::json::object();
    j["value"] = field.value;
    j["source"] = std::string(toString(field.source));
    if (field.confidence) j["confidence"] = *field.confidence;
    if (field.confirmed) j["confirmed"] = true;
    if (field.deleted) j["deleted"] = true;
    j["updated_at"] = core::unixSeconds(field.updatedAt);
    if (field.profileID) j["profile_id"] = *field.profileID;
}

void from_json(const nlohmann::json& j, LogField& field) {
    detail::requireObject(j, "log field");
    const nlohmann::json* value = core::JsonFields::member(j, "value");
    if (!value) throw core::DecodingError::dataCorrupted("LogValue is neither String nor [String]");
    LogField out;
    out.value = value->get<LogValue>();
    out.source = detail::readSource(j);
    out.confidence = detail::optionalDouble(j, "confidence");
    out.confirmed = detail::optionalBool(j, "confirmed").value_or(false);
    out.deleted = detail::optionalBool(j, "deleted").value_or(false);
    out.updatedAt = detail::timestamp(j, "updated_at");
    out.profileID = detail::optionalString(j, "profile_id");
    field = std::move(out);
}

} // namespace quillon::sidecar
