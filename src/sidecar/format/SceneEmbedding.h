#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One scene's image embedding.
struct SceneEmbedding {
    std::int64_t tMs = 0;
    std::string embedding; // Base64 of little-endian floats, as read (see VectorMath)
    std::optional<std::vector<std::string>> autoTags;

    bool operator==(const SceneEmbedding&) const = default;
};

void to_json(nlohmann::json& j, const SceneEmbedding& value);
// Strict: a required key missing or any key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, SceneEmbedding& value);

} // namespace quillon::sidecar
