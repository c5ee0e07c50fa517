#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quillon::core {

// The embedding space of an anchor's vector. The raw values are the persisted form.
enum class AnchorEmbeddingSpace {
    face,   // "face"
    visual, // "visual"
};

std::string_view toString(AnchorEmbeddingSpace space);
// "face" or "visual"; any other text gives nothing.
std::optional<AnchorEmbeddingSpace> anchorEmbeddingSpaceFromString(std::string_view text);

// The ids of the face-embedding engines: every engine the registry offers for face embedding, plus the
// built-in face engine. Built once on first use.
const std::unordered_set<std::string>& faceModelIDs();
// face when the model id is one of faceModelIDs() (exact match), otherwise visual; the normalisation
// stamp plays no part.
AnchorEmbeddingSpace classifyAnchorEmbedding(std::string_view model, std::int64_t normVersion);

} // namespace quillon::core
