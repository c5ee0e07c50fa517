#include "core/subjects/SubjectAnchor.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/subjects/ProjectFields.h"
#include "core/subjects/RecordMerge.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillon::core {

SubjectAnchor::SubjectAnchor(std::string_view id_, std::string_view entityID_,
                             std::optional<std::string> assetID_, std::int64_t tMs_, double bboxX_,
                             double bboxY_, double bboxW_, double bboxH_, std::string polarity_,
                             std::string model_, std::int64_t normVersion_, bool pending_,
                             std::string source_, bool deleted_, UnixTime createdAt_, UnixTime updatedAt_)
    : id(text::lowercased(id_)), entityID(text::lowercased(entityID_)), assetID(std::move(assetID_)),
      tMs(tMs_), bboxX(bboxX_), bboxY(bboxY_), bboxW(bboxW_), bboxH(bboxH_), polarity(std::move(polarity_)),
      model(std::move(model_)), normVersion(normVersion_), pending(pending_), source(std::move(source_)),
      deleted(deleted_), createdAt(createdAt_), updatedAt(updatedAt_) {}

std::string SubjectAnchor::encodedText(const SubjectAnchor& anchor) {
    const nlohmann::json j = anchor;
    if (!ProjectFields::allNumbersFinite(j)) return {};
    return json::encode(j);
}

SubjectAnchor SubjectAnchor::merged(const SubjectAnchor& a, const SubjectAnchor& b) {
    SubjectAnchor result = detail::recordWinner(a, b, true, encodedText);
    result.createdAt = std::min(a.createdAt, b.createdAt);
    return result;
}

std::vector<SubjectAnchor> SubjectAnchor::mergedAnchors(const std::vector<SubjectAnchor>& local,
                                                        const std::vector<SubjectAnchor>& incoming) {
    return detail::mergeByID(local, incoming, merged, detail::idLess<SubjectAnchor>);
}

void to_json(nlohmann::json& j, const SubjectAnchor& a) {
    j = nlohmann::json{{"id", a.id},
                       {"entity_id", a.entityID},
                       {"t_ms", a.tMs},
                       {"bbox_x", a.bboxX},
                       {"bbox_y", a.bboxY},
                       {"bbox_w", a.bboxW},
                       {"bbox_h", a.bboxH},
                       {"polarity", a.polarity},
                       {"model", a.model},
                       {"norm_version", a.normVersion},
                       {"created_at", unixSeconds(a.createdAt)},
                       {"updated_at", unixSeconds(a.updatedAt)}};
    if (a.assetID) j["asset_id"] = *a.assetID;
    if (a.pending) j["pending"] = true;
    if (!a.source.empty()) j["source"] = a.source;
    if (a.deleted) j["deleted"] = true;
}

void from_json(const nlohmann::json& j, SubjectAnchor& a) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("subject anchor: not an object");
    SubjectAnchor out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.entityID = text::lowercased(ProjectFields::requiredText(j, "entity_id"));
    out.assetID = ProjectFields::lenientText(j, "asset_id");
    out.tMs = ProjectFields::lenientInteger(j, "t_ms").value_or(0);
    out.bboxX = ProjectFields::lenientNumber(j, "bbox_x").value_or(0);
    out.bboxY = ProjectFields::lenientNumber(j, "bbox_y").value_or(0);
    out.bboxW = ProjectFields::lenientNumber(j, "bbox_w").value_or(1);
    out.bboxH = ProjectFields::lenientNumber(j, "bbox_h").value_or(1);
    out.polarity =
        ProjectFields::lenientText(j, "polarity").value_or(std::string(SubjectAnchor::polarityPositive));
    out.model = ProjectFields::lenientText(j, "model").value_or(std::string());
    out.normVersion = ProjectFields::lenientInteger(j, "norm_version").value_or(0);
    out.pending = ProjectFields::lenientBool(j, "pending").value_or(false);
    out.source = ProjectFields::lenientText(j, "source").value_or(std::string());
    out.deleted = ProjectFields::lenientBool(j, "deleted").value_or(false);
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    a = std::move(out);
}

} // namespace quillon::core
