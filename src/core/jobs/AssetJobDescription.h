#pragma once

#include "core/jobs/AssetJobKind.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One job as it was asked for; also its stored form in the job journal.
struct AssetJobDescription {
    std::string id;
    AssetJobKind kind = AssetJobKind::prepareSuggestions;
    std::vector<std::string> assetIDs;
    std::map<std::string, std::string> options; // kind-specific; the engine never reads them
    std::optional<std::string> rootPath;
    std::chrono::system_clock::time_point createdAt;

    bool operator==(const AssetJobDescription&) const = default;
};

// Keys are the member names; "rootPath" is left out when absent; "createdAt" is ISO 8601 text with whole
// seconds. Decoding requires every key but "rootPath" and a known kind; anything else throws DecodingError.
void to_json(nlohmann::json& j, const AssetJobDescription& description);
void from_json(const nlohmann::json& j, AssetJobDescription& description);

} // namespace quillon::core
