#include "sidecar/format/BinState.h"

#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

void to_json(nlohmann::json& j, const BinState& b) {
    j = nlohmann::json::object();
    j["binned"] = b.binned;
    j["tier"] = b.tier;
    if (b.stagedPath) j["staged_path"] = *b.stagedPath;
    if (b.reason) j["reason"] = *b.reason;
    if (b.device) j["device"] = *b.device;
    j["updated_at"] = core::unixSeconds(b.updatedAt);
}

void from_json(const nlohmann::json& j, BinState& bin) {
    detail::requireObject(j, "bin state");
    BinState b;
    b.binned = detail::requiredBool(j, "binned");
    b.tier = detail::optionalString(j, "tier").value_or("binned");
    b.stagedPath = detail::optionalString(j, "staged_path");
    b.reason = detail::optionalString(j, "reason");
    b.device = detail::optionalString(j, "device");
    b.updatedAt = detail::timestamp(j, "updated_at");
    bin = std::move(b);
}

} // namespace quillon::sidecar
