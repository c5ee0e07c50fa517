#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The tasks a model engine can do. The raw values are the persisted form (vault model overrides).
enum class ModelTaskKind {
    ocr,                 // "ocr"
    transcription,       // "transcription"
    clipReasoning,       // "clip_reasoning"
    imageEmbedding,      // "image_embedding"
    denseFrameEmbedding, // "dense_frame_embedding"
    faceEmbedding,       // "face_embedding"
    itemEmbedding,       // "item_embedding"
    textEmbedding,       // "text_embedding"
    regionSegmentation,  // "region_segmentation"
};

inline constexpr std::array<ModelTaskKind, 9> allModelTaskKinds{ModelTaskKind::ocr,
                                                                ModelTaskKind::transcription,
                                                                ModelTaskKind::clipReasoning,
                                                                ModelTaskKind::imageEmbedding,
                                                                ModelTaskKind::denseFrameEmbedding,
                                                                ModelTaskKind::faceEmbedding,
                                                                ModelTaskKind::itemEmbedding,
                                                                ModelTaskKind::textEmbedding,
                                                                ModelTaskKind::regionSegmentation};

std::string_view toString(ModelTaskKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<ModelTaskKind> modelTaskKindFromString(std::string_view text);

} // namespace quillon::core
