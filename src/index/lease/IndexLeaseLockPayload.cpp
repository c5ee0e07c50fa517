#include "index/lease/IndexLeaseLockPayload.h"

#include "core/common/Json.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quillon::index {

std::string IndexLeaseLockPayload::encode() const {
    try {
        nlohmann::json j = {{"hostID", hostID},
                            {"hostName", hostName},
                            {"pid", pid},
                            {"acquiredAt", core::formatIsoDate(acquiredAt)},
                            {"heartbeatAt", core::formatIsoDate(heartbeatAt)}};
        if (leaseToken) j["leaseToken"] = *leaseToken;
        return core::json::encodePretty(j);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<IndexLeaseLockPayload> IndexLeaseLockPayload::decode(std::string_view bytes) {
    const auto parsed = core::json::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    for (const char* key : {"hostID", "hostName", "acquiredAt", "heartbeatAt"})
        if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    if (!j.contains("pid") || !j["pid"].is_number_integer()) return std::nullopt;
    const auto pid = j["pid"].get<std::int64_t>();
    if (pid < std::numeric_limits<std::int32_t>::min() || pid > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    std::optional<std::string> token;
    if (j.contains("leaseToken") && !j["leaseToken"].is_null()) {
        if (!j["leaseToken"].is_string()) return std::nullopt;
        token = j["leaseToken"].get<std::string>();
    }
    const auto acquired = core::parseIsoDateTime(j["acquiredAt"].get<std::string>(), true);
    const auto heartbeat = core::parseIsoDateTime(j["heartbeatAt"].get<std::string>(), true);
    if (!acquired || !heartbeat) return std::nullopt;
    return IndexLeaseLockPayload{j["hostID"].get<std::string>(),
                                 j["hostName"].get<std::string>(),
                                 static_cast<std::int32_t>(pid),
                                 std::move(token),
                                 *acquired,
                                 *heartbeat};
}

} // namespace quillon::index
