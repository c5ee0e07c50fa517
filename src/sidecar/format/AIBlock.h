#pragma once

#include "sidecar/format/AestheticsObservation.h"
#include "sidecar/format/FaceObservation.h"
#include "sidecar/format/FramingObservation.h"
#include "sidecar/format/NumberObservation.h"
#include "sidecar/format/OCRObservation.h"
#include "sidecar/format/ReasoningEntry.h"
#include "sidecar/format/SceneEmbedding.h"
#include "sidecar/format/ScreenTextObservation.h"
#include "sidecar/format/Transcript.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// What the analysis passes found for a clip. Every member is optional; nothing in the block skips a bad
// element: one failing record fails the whole block.
struct AIBlock {
    std::optional<std::string> imageEmbeddingGlobal; // embedding text (see VectorMath)
    std::optional<std::vector<SceneEmbedding>> sceneEmbeddings;
    std::optional<std::vector<std::string>> autoTags;
    std::optional<std::vector<FaceObservation>> faces;
    std::optional<Transcript> transcript;
    std::optional<std::vector<OCRObservation>> ocr;
    std::optional<ScreenTextObservation> screenText;
    std::optional<FramingObservation> framing;
    std::optional<std::vector<NumberObservation>> numbers;
    std::optional<AestheticsObservation> aesthetics;
    std::optional<std::vector<ReasoningEntry>> reasoning; // one per profile, by profile id
    // Which provider or model made a kind of result; "embeddings" is the one key read.
    std::optional<std::map<std::string, std::string>> aiProviderSummary;

    bool operator==(const AIBlock&) const = default;
};

void to_json(nlohmann::json& j, const AIBlock& ai);
void from_json(const nlohmann::json& j, AIBlock& ai);

} // namespace quillon::sidecar
