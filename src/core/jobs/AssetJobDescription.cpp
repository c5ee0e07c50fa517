#include "core/jobs/AssetJobDescription.h"

#include "core/common/DecodeFields.h"
#include "core/common/DecodingError.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

void to_json(nlohmann::json& j, const AssetJobDescription& description) {
    j = nlohmann::json::object();
    j["id"] = description.id;
    j["kind"] = std::string(toString(description.kind));
    j["assetIDs"] = description.assetIDs;
    j["options"] = description.options;
    if (description.rootPath) j["rootPath"] = *description.rootPath;
    j["createdAt"] = formatIsoDate(description.createdAt);
}

void from_json(const nlohmann::json& j, AssetJobDescription& description) {
    using namespace detail;
    AssetJobDescription out;
    out.id = readString(requireMember(j, "id"), "id");
    const auto kind = assetJobKindFromString(readString(requireMember(j, "kind"), "kind"));
    if (!kind) throw DecodingError::dataCorrupted("job description: unknown kind");
    out.kind = *kind;
    const auto& ids = requireMember(j, "assetIDs");
    if (!ids.is_array()) throw DecodingError::dataCorrupted("job description: assetIDs is not an array");
    for (const auto& id : ids) out.assetIDs.push_back(readString(id, "assetIDs"));
    const auto& options = requireMember(j, "options");
    if (!options.is_object()) throw DecodingError::dataCorrupted("job description: options is not an object");
    for (const auto& [key, value] : options.items()) out.options.emplace(key, readString(value, "options"));
    if (const auto* root = optionalMember(j, "rootPath")) out.rootPath = readString(*root, "rootPath");
    const auto created = parseIsoDateTime(readString(requireMember(j, "createdAt"), "createdAt"));
    if (!created) throw DecodingError::dataCorrupted("job description: createdAt is not an ISO 8601 date");
    out.createdAt = *created;
    description = std::move(out);
}

} // namespace quillon::core
