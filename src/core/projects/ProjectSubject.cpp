#include "core/projects/ProjectSubject.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/subjects/ProjectFields.h"
#include "core/subjects/RecordMerge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quillon::core {

ProjectSubjectAnchor::ProjectSubjectAnchor(std::string_view id, std::optional<std::string> contentKey,
                                           std::int64_t tMs, double bboxX, double bboxY, double bboxW,
                                           double bboxH, std::string polarity, std::string model,
                                           std::int64_t normVersion, std::vector<float> vector, bool deleted,
                                           UnixTime updatedAt)
    : id(text::lowercased(id)), contentKey(std::move(contentKey)), tMs(tMs), bboxX(bboxX), bboxY(bboxY),
      bboxW(bboxW), bboxH(bboxH), polarity(std::move(polarity)), model(std::move(model)),
      normVersion(normVersion), vector(std::move(vector)), deleted(deleted), updatedAt(updatedAt) {}

ProjectSubject::ProjectSubject(std::string_view id, std::string kind, std::string name,
                               std::string recognitionMode, std::optional<JerseyBinding> jerseyBinding,
                               std::vector<std::string> aliases, std::vector<ProjectSubjectAnchor> anchors,
                               bool deleted, UnixTime createdAt, UnixTime updatedAt)
    : id(text::lowercased(id)), kind(std::move(kind)), name(std::move(name)),
      recognitionMode(std::move(recognitionMode)), jerseyBinding(std::move(jerseyBinding)),
      aliases(std::move(aliases)), anchors(std::move(anchors)), deleted(deleted), createdAt(createdAt),
      updatedAt(updatedAt) {}

std::vector<ProjectSubjectAnchor> ProjectSubject::liveAnchors() const {
    std::vector<ProjectSubjectAnchor> out;
    for (const auto& a : anchors)
        if (!a.deleted) out.push_back(a);
    return out;
}

std::vector<ProjectSubjectAnchor> ProjectSubject::positiveAnchors() const {
    std::vector<ProjectSubjectAnchor> out;
    for (const auto& a : anchors)
        if (!a.deleted && a.isPositive()) out.push_back(a);
    return out;
}

bool ProjectSubject::hasFaceAnchors() const {
    return std::any_of(anchors.begin(), anchors.end(), [](const ProjectSubjectAnchor& a) {
        return !a.deleted && faceModelIDs().count(a.model) > 0;
    });
}

bool ProjectSubject::hasVisualAnchors() const {
    return std::any_of(anchors.begin(), anchors.end(), [](const ProjectSubjectAnchor& a) {
        return !a.deleted && faceModelIDs().count(a.model) == 0;
    });
}

RecognitionSignals ProjectSubject::recognitionSignals() const {
    RecognitionSignals signals;
    if (hasFaceAnchors()) signals |= RecognitionSignals::face;
    if (hasVisualAnchors()) signals |= RecognitionSignals::visual;
    if (jerseyBinding) signals |= RecognitionSignals::jersey;
    return signals;
}

// ---- merge -----------------------------------------------------------------------------------------

std::vector<ProjectSubject> ProjectSubject::upsert(std::vector<ProjectSubject> cast, std::string_view uid,
                                                   const std::string& name, const std::string& kind,
                                                   const std::string& recognitionMode,
                                                   const std::vector<std::string>& aliases,
                                                   const std::optional<JerseyBinding>& jerseyBinding,
                                                   const std::vector<ProjectSubjectAnchor>& anchors, UnixTime at) {
    const auto found = std::find_if(cast.begin(), cast.end(), [&](const ProjectSubject& s) { return s.id == uid; });
    if (found == cast.end()) {
        cast.emplace_back(uid, kind, name, recognitionMode, jerseyBinding, aliases, anchors, false, at, at);
        return cast;
    }
    found->name = name;
    found->kind = kind;
    if (!recognitionMode.empty()) found->recognitionMode = recognitionMode;
    if (jerseyBinding) found->jerseyBinding = jerseyBinding;
    for (const auto& alias : aliases)
        if (std::find(found->aliases.begin(), found->aliases.end(), alias) == found->aliases.end())
            found->aliases.push_back(alias);
    found->anchors = mergedAnchors(found->anchors, anchors);
    found->deleted = false;
    found->updatedAt = at;
    return cast;
}

std::vector<ProjectSubjectAnchor> ProjectSubject::mergedAnchors(const std::vector<ProjectSubjectAnchor>& a,
                                                                const std::vector<ProjectSubjectAnchor>& b) {
    const auto text = [](const ProjectSubjectAnchor& x) {
        return ProjectFields::projectRecordText(nlohmann::json(x));
    };
    return detail::mergeByID(
        a, b,
        [&](const ProjectSubjectAnchor& kept, const ProjectSubjectAnchor& next) {
            return detail::recordWinner(kept, next, true, text);
        },
        detail::idLess<ProjectSubjectAnchor>);
}

ProjectSubject ProjectSubject::merged(const ProjectSubject& a, const ProjectSubject& b) {
    const auto text = [](const ProjectSubject& x) {
        ProjectSubject bare = x;
        bare.anchors.clear();
        return ProjectFields::projectRecordText(nlohmann::json(bare));
    };
    ProjectSubject out = detail::recordWinner(a, b, false, text);
    out.anchors = mergedAnchors(a.anchors, b.anchors);
    out.createdAt = std::min(a.createdAt, b.createdAt);
    out.updatedAt = std::max(a.updatedAt, b.updatedAt);
    return out;
}

// ---- JSON ------------------------------------------------------------------------------------------

void to_json(nlohmann::json& j, const ProjectSubjectAnchor& a) {
    j = nlohmann::json::object();
    j["id"] = a.id;
    if (a.contentKey) j["content_key"] = *a.contentKey;
    j["t_ms"] = a.tMs;
    j["bbox_x"] = a.bboxX;
    j["bbox_y"] = a.bboxY;
    j["bbox_w"] = a.bboxW;
    j["bbox_h"] = a.bboxH;
    j["polarity"] = a.polarity;
    if (!a.model.empty()) j["model"] = a.model;
    j["norm_version"] = a.normVersion;
    if (!a.vector.empty()) {
        nlohmann::json v = nlohmann::json::array();
        for (float f : a.vector)
            v.push_back(static_cast<double>(f));
        j["vector"] = std::move(v);
    }
    if (a.deleted) j["deleted"] = true;
    j["updated_at"] = unixSeconds(a.updatedAt);
}

void from_json(const nlohmann::json& j, ProjectSubjectAnchor& a) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("anchor: not an object");
    ProjectSubjectAnchor out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.contentKey = ProjectFields::strictText(j, "content_key");
    out.tMs = ProjectFields::strictInteger(j, "t_ms").value_or(0);
    out.bboxX = ProjectFields::strictNumber(j, "bbox_x").value_or(0);
    out.bboxY = ProjectFields::strictNumber(j, "bbox_y").value_or(0);
    out.bboxW = ProjectFields::strictNumber(j, "bbox_w").value_or(0);
    out.bboxH = ProjectFields::strictNumber(j, "bbox_h").value_or(0);
    out.polarity = ProjectFields::strictText(j, "polarity").value_or("positive");
    out.model = ProjectFields::strictText(j, "model").value_or(std::string());
    out.normVersion = ProjectFields::strictInteger(j, "norm_version").value_or(0);
    if (const auto* v = JsonFields::member(j, "vector")) {
        if (!v->is_array()) throw DecodingError::dataCorrupted("anchor: \"vector\" is not a list");
        out.vector.reserve(v->size());
        for (const auto& e : *v) {
            if (!e.is_number())
                throw DecodingError::dataCorrupted("anchor: \"vector\" holds a value that is not a number");
            const double d = e.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
                throw DecodingError::dataCorrupted(
                    "anchor: \"vector\" holds a number that is not a 32-bit float");
            out.vector.push_back(static_cast<float>(d));
        }
    }
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    a = std::move(out);
}

void to_json(nlohmann::json& j, const ProjectSubject& s) {
    j = nlohmann::json::object();
    j["id"] = s.id;
    j["kind"] = s.kind;
    j["name"] = s.name;
    if (!s.recognitionMode.empty()) j["recognition_mode"] = s.recognitionMode;
    if (s.jerseyBinding) j["jersey_binding"] = *s.jerseyBinding;
    if (!s.aliases.empty()) j["aliases"] = s.aliases;
    nlohmann::json anchors = nlohmann::json::array();
    for (const auto& a : s.anchors)
        anchors.push_back(a);
    j["anchors"] = std::move(anchors);
    if (s.deleted) j["deleted"] = true;
    j["created_at"] = unixSeconds(s.createdAt);
    j["updated_at"] = unixSeconds(s.updatedAt);
}

void from_json(const nlohmann::json& j, ProjectSubject& s) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("subject: not an object");
    ProjectSubject out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.kind = ProjectFields::strictText(j, "kind").value_or("person");
    out.name = ProjectFields::strictText(j, "name").value_or(std::string());
    out.recognitionMode = ProjectFields::strictText(j, "recognition_mode").value_or(std::string());
    if (const auto* v = JsonFields::member(j, "jersey_binding"); v && v->is_object())
        out.jerseyBinding = v->get<JerseyBinding>();
    out.aliases = ProjectFields::strictTextList(j, "aliases").value_or(std::vector<std::string>{});
    if (const auto* v = JsonFields::member(j, "anchors"); v && v->is_array()) {
        for (const auto& element : *v) {
            try {
                out.anchors.push_back(element.get<ProjectSubjectAnchor>());
            } catch (const DecodingError&) {
            }
        }
    }
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    s = std::move(out);
}

} // namespace quillon::core
