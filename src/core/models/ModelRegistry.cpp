#include "core/models/ModelRegistry.h"

namespace quillon::core {

std::vector<ModelRegistry::EngineDescriptor> ModelRegistry::engines(ModelTaskKind task) {
    switch (task) {
    case ModelTaskKind::faceEmbedding:
        return {EngineDescriptor{
            std::string(EngineID::faceAuto), "Built-in (bundled face model, Vision fallback)",
            Source::builtIn,
            "The bundled Core ML identity model when present, else Vision feature-print over face crops."}};
    default:
        return {};
    }
}

} // namespace quillon::core
