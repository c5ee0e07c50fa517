#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quillon::core {

// One result of a lookup-table query.
struct LookupHit {
    std::string value; // the row's canonical value
    std::optional<std::string> code;
    std::optional<std::string> detail;

    bool operator==(const LookupHit&) const = default;
};

// {"value", "code"?, "detail"?}; reading throws ProfileDocumentError.
void to_json(nlohmann::json& j, const LookupHit& hit);
void from_json(const nlohmann::json& j, LookupHit& hit);

} // namespace quillon::core
