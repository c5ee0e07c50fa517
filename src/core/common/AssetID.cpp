#include "core/common/AssetID.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

void to_json(nlohmann::json& j, const AssetID& id) {
    j = id.rawValue();
}

void from_json(const nlohmann::json& j, AssetID& id) {
    id = AssetID(j.get<std::string>());
}

} // namespace quillon::core
