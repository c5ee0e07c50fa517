#include "sidecar/format/AIBlock.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

namespace {

// Absent or null gives none; anything that is not an array of readable records fails the block.
template <class T> std::optional<std::vector<T>> strictList(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) throw core::DecodingError::dataCorrupted(std::string(key) + ": expected an array");
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& element : *v)
        out.push_back(element.get<T>());
    return out;
}

template <class T> std::optional<T> strictRecord(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    if (!v) return std::nullopt;
    return v->get<T>();
}

std::optional<std::map<std::string, std::string>> providerSummary(const nlohmann::json& j) {
    const nlohmann::json* v = core::JsonFields::member(j, "ai_provider_summary");
    if (!v) return std::nullopt;
    if (!v->is_object()) throw core::DecodingError::dataCorrupted("ai_provider_summary: expected an object");
    std::map<std::string, std::string> out;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_string())
            throw core::DecodingError::dataCorrupted("ai_provider_summary: expected string values");
        out.emplace(it.key(), it->get<std::string>());
    }
    return out;
}

} // namespace

void to_json(nlohmann::json& j, const AIBlock& a) {
    j = nlohmann::json::object();
    if (a.imageEmbeddingGlobal) j["image_embedding_global"] = *a.imageEmbeddingGlobal;
    if (a.sceneEmbeddings) j["scene_embeddings"] = *a.sceneEmbeddings;
    if (a.autoTags) j["auto_tags"] = *a.autoTags;
    if (a.faces) j["faces"] = *a.faces;
    if (a.transcript) j["transcript"] = *a.transcript;
    if (a.ocr) j["ocr"] = *a.ocr;
    if (a.screenText) j["screen_text"] = *a.screenText;
    if (a.framing) j["framing"] = *a.framing;
    if (a.numbers) j["numbers"] = *a.numbers;
    if (a.aesthetics) j["aesthetics"] = *a.aesthetics;
    if (a.reasoning) j["reasoning"] = *a.reasoning;
    if (a.aiProviderSummary) j["ai_provider_summary"] = *a.aiProviderSummary;
}

void from_json(const nlohmann::json& j, AIBlock& ai) {
    detail::requireObject(j, "ai block");
    AIBlock a;
    a.imageEmbeddingGlobal = detail::optionalString(j, "image_embedding_global");
    a.sceneEmbeddings = strictList<SceneEmbedding>(j, "scene_embeddings");
    a.autoTags = detail::optionalStringList(j, "auto_tags");
    a.faces = strictList<FaceObservation>(j, "faces");
    a.transcript = strictRecord<Transcript>(j, "transcript");
    a.ocr = strictList<OCRObservation>(j, "ocr");
    a.screenText = strictRecord<ScreenTextObservation>(j, "screen_text");
    a.framing = strictRecord<FramingObservation>(j, "framing");
    a.numbers = strictList<NumberObservation>(j, "numbers");
    a.aesthetics = strictRecord<AestheticsObservation>(j, "aesthetics");
    a.reasoning = strictList<ReasoningEntry>(j, "reasoning");
    a.aiProviderSummary = providerSummary(j);
    ai = std::move(a);
}

} // namespace quillon::sidecar
