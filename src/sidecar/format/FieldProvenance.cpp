#include "sidecar/format/FieldProvenance.h"

#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

void to_json(nlohmann::json& j, const FieldProvenance& provenance) {
    j = nlohmann::json::object();
    j["source"] = std::string(toString(provenance.source));
    if (!provenance.confirmed) j["confirmed"] = false;
    j["updated_at"] = core::unixSeconds(provenance.updatedAt);
}

void from_json(const nlohmann::json& j, FieldProvenance& provenance) {
    detail::requireObject(j, "field provenance");
    FieldProvenance out;
    out.source = detail::readSource(j);
    out.confirmed = detail::optionalBool(j, "confirmed").value_or(true);
    out.updatedAt = detail::timestamp(j, "updated_at");
    provenance = out;
}

} // namespace quillon::sidecar
