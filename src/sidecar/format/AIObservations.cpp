// JSON forms of the AI block's observation records.

#include "core/common/JsonFields.h"
#include "sidecar/format/AestheticsObservation.h"
#include "sidecar/format/FaceObservation.h"
#include "sidecar/format/FramingObservation.h"
#include "sidecar/format/NumberObservation.h"
#include "sidecar/format/OCRObservation.h"
#include "sidecar/format/SceneEmbedding.h"
#include "sidecar/format/ScreenTextObservation.h"
#include "sidecar/format/Transcript.h"

#include "core/common/DecodingError.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

namespace {

std::vector<double> requiredNumberList(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    if (!v || !v->is_array())
        throw core::DecodingError::dataCorrupted(std::string(key) + ": expected an array of numbers");
    std::vector<double> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        const auto n = core::JsonFields::asDouble(element);
        if (!n) throw core::DecodingError::dataCorrupted(std::string(key) + ": expected an array of numbers");
        out.push_back(*n);
    }
    return out;
}

} // namespace

void to_json(nlohmann::json& j, const SceneEmbedding& s) {
    j = nlohmann::json::object();
    j["t_ms"] = s.tMs;
    j["embedding"] = s.embedding;
    if (s.autoTags) j["auto_tags"] = *s.autoTags;
}

void from_json(const nlohmann::json& j, SceneEmbedding& s) {
    detail::requireObject(j, "scene embedding");
    s.tMs = detail::requiredInt64(j, "t_ms");
    s.embedding = detail::requiredString(j, "embedding");
    s.autoTags = detail::optionalStringList(j, "auto_tags");
}

void to_json(nlohmann::json& j, const FaceObservation& f) {
    j = nlohmann::json::object();
    j["cluster_id"] = f.clusterId;
    j["t_ms"] = f.tMs;
    j["bbox"] = f.bbox;
    j["confidence"] = f.confidence;
}

void from_json(const nlohmann::json& j, FaceObservation& f) {
    detail::requireObject(j, "face");
    f.clusterId = detail::requiredString(j, "cluster_id");
    f.tMs = detail::requiredInt64(j, "t_ms");
    f.bbox = requiredNumberList(j, "bbox");
    f.confidence = detail::requiredDouble(j, "confidence");
}

void to_json(nlohmann::json& j, const Transcript::Segment& s) {
    j = nlohmann::json::object();
    j["start_ms"] = s.startMs;
    j["end_ms"] = s.endMs;
    j["text"] = s.text;
}

void from_json(const nlohmann::json& j, Transcript::Segment& s) {
    detail::requireObject(j, "transcript segment");
    s.startMs = detail::requiredInt64(j, "start_ms");
    s.endMs = detail::requiredInt64(j, "end_ms");
    s.text = detail::requiredString(j, "text");
}

void to_json(nlohmann::json& j, const Transcript& t) {
    j = nlohmann::json::object();
    j["language"] = t.language;
    j["model"] = t.model;
    j["segments"] = t.segments;
}

void from_json(const nlohmann::json& j, Transcript& t) {
    detail::requireObject(j, "transcript");
    t.language = detail::requiredString(j, "language");
    t.model = detail::requiredString(j, "model");
    const nlohmann::json* segments = core::JsonFields::member(j, "segments");
    if (!segments || !segments->is_array())
        throw core::DecodingError::dataCorrupted("segments: expected an array");
    t.segments = segments->get<std::vector<Transcript::Segment>>();
}

void to_json(nlohmann::json& j, const OCRObservation& o) {
    j = nlohmann::json::object();
    j["t_ms"] = o.tMs;
    j["text"] = o.text;
    if (o.confidence) j["confidence"] = *o.confidence;
}

void from_json(const nlohmann::json& j, OCRObservation& o) {
    detail::requireObject(j, "ocr");
    o.tMs = detail::requiredInt64(j, "t_ms");
    o.text = detail::requiredString(j, "text");
    o.confidence = detail::optionalDouble(j, "confidence");
}

ScreenTextObservation::ScreenTextObservation(std::string text_, std::int64_t tier_,
                                             std::optional<std::string> engine_, core::UnixTime updatedAt_)
    : text(std::move(text_)), tier(tier_), engine(std::move(engine_)),
      updatedAt(detail::floorToSecond(updatedAt_)) {}

void to_json(nlohmann::json& j, const ScreenTextObservation& s) {
    j = nlohmann::json::object();
    j["text"] = s.text;
    j["tier"] = s.tier;
    if (s.engine) j["engine"] = *s.engine;
    j["updated_at"] = core::unixSeconds(detail::floorToSecond(s.updatedAt));
}

void from_json(const nlohmann::json& j, ScreenTextObservation& s) {
    detail::requireObject(j, "screen text");
    s.text = detail::requiredString(j, "text");
    s.tier = detail::optionalInt64(j, "tier").value_or(1);
    s.engine = detail::optionalString(j, "engine");
    s.updatedAt = detail::wholeSecondNumber(j, "updated_at");
}

void to_json(nlohmann::json& j, const FramingObservation& f) {
    j = nlohmann::json::object();
    j["framing"] = f.framing;
    j["in_motion"] = f.inMotion;
    j["body_count"] = f.bodyCount;
    j["median_body_area"] = f.medianBodyArea;
}

void from_json(const nlohmann::json& j, FramingObservation& f) {
    detail::requireObject(j, "framing");
    f.framing = detail::requiredString(j, "framing");
    f.inMotion = detail::requiredBool(j, "in_motion");
    f.bodyCount = detail::requiredInt64(j, "body_count");
    f.medianBodyArea = detail::requiredDouble(j, "median_body_area");
}

void to_json(nlohmann::json& j, const NumberObservation& n) {
    j = nlohmann::json::object();
    j["number"] = n.number;
    if (n.confidence) j["confidence"] = *n.confidence;
}

void from_json(const nlohmann::json& j, NumberObservation& n) {
    detail::requireObject(j, "number");
    n.number = detail::requiredInt64(j, "number");
    n.confidence = detail::optionalDouble(j, "confidence");
}

void to_json(nlohmann::json& j, const AestheticsObservation& a) {
    j = nlohmann::json::object();
    j["score"] = a.score;
    j["is_utility"] = a.isUtility;
}

void from_json(const nlohmann::json& j, AestheticsObservation& a) {
    detail::requireObject(j, "aesthetics");
    a.score = detail::requiredDouble(j, "score");
    a.isUtility = detail::requiredBool(j, "is_utility");
}

} // namespace quillon::sidecar
