#pragma once

#include "core/common/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quillon::core {

// A saved collection: the earlier form of a saved search, a name and a query text.
struct SmartCollection {
    Uuid id;
    std::string name;
    std::string query; // opaque here

    bool operator==(const SmartCollection&) const = default;
};

// {"id": UUID text, "name", "query"}; all three are required (DecodingError otherwise).
void to_json(nlohmann::json& j, const SmartCollection& collection);
void from_json(const nlohmann::json& j, SmartCollection& collection);

} // namespace quillon::core
