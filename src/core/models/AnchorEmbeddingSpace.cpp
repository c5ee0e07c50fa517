#include "core/models/AnchorEmbeddingSpace.h"

#include "core/models/ModelRegistry.h"

namespace quillon::core {

std::string_view toString(AnchorEmbeddingSpace space) {
    return space == AnchorEmbeddingSpace::face ? "face" : "visual";
}

std::optional<AnchorEmbeddingSpace> anchorEmbeddingSpaceFromString(std::string_view text) {
    if (text == "face") return AnchorEmbeddingSpace::face;
    if (text == "visual") return AnchorEmbeddingSpace::visual;
    return std::nullopt;
}

const std::unordered_set<std::string>& faceModelIDs() {
    static const std::unordered_set<std::string> ids = [] {
        std::unordered_set<std::string> out;
        for (const auto& engine : ModelRegistry::engines(ModelTaskKind::faceEmbedding))
            out.insert(engine.id);
        out.insert(std::string(ModelRegistry::EngineID::faceAuto));
        return out;
    }();
    return ids;
}

AnchorEmbeddingSpace classifyAnchorEmbedding(std::string_view model, std::int64_t /*normVersion*/) {
    return faceModelIDs().count(std::string(model)) ? AnchorEmbeddingSpace::face
                                                    : AnchorEmbeddingSpace::visual;
}

} // namespace quillon::core
