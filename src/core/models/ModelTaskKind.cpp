#include "core/models/ModelTaskKind.h"

namespace quillon::core {

std::string_view toString(ModelTaskKind kind) {
    switch (kind) {
    case ModelTaskKind::ocr:
        return "ocr";
    case ModelTaskKind::transcription:
        return "transcription";
    case ModelTaskKind::clipReasoning:
        return "clip_reasoning";
    case ModelTaskKind::imageEmbedding:
        return "image_embedding";
    case ModelTaskKind::denseFrameEmbedding:
        return "dense_frame_embedding";
    case ModelTaskKind::faceEmbedding:
        return "face_embedding";
    case ModelTaskKind::itemEmbedding:
        return "item_embedding";
    case ModelTaskKind::textEmbedding:
        return "text_embedding";
    case ModelTaskKind::regionSegmentation:
        return "region_segmentation";
    }
    return "ocr";
}

std::optional<ModelTaskKind> modelTaskKindFromString(std::string_view text) {
    for (ModelTaskKind kind : allModelTaskKinds)
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

} // namespace quillon::core
