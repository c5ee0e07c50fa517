#include "sidecar/format/DerivationEdge.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

namespace {

// A reference that does not read is the empty reference.
DerivationEdge::Ref lenientRef(const nlohmann::json& j, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    if (!v) return {};
    try {
        return v->get<DerivationEdge::Ref>();
    } catch (const core::DecodingError&) {
        return {};
    }
}

// A mapping with any span that does not read is no mapping.
std::optional<std::vector<DerivationEdge::TimeSpan>> lenientMapping(const nlohmann::json& j) {
    const nlohmann::json* v = core::JsonFields::member(j, "time_mapping");
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<DerivationEdge::TimeSpan> spans;
    spans.reserve(v->size());
    try {
        for (const auto& element : *v)
            spans.push_back(element.get<DerivationEdge::TimeSpan>());
    } catch (const core::DecodingError&) {
        return std::nullopt;
    }
    return spans;
}

} // namespace

DerivationEdge::DerivationEdge(std::string id_, Ref parent_, Ref child_, std::string transformKind_,
                               std::optional<std::vector<TimeSpan>> timeMapping_,
                               std::optional<std::string> tool_, bool deleted_, core::UnixTime createdAt_,
                               core::UnixTime updatedAt_)
    : id(core::text::lowercased(id_)), parent(std::move(parent_)), child(std::move(child_)),
      transformKind(std::move(transformKind_)), timeMapping(std::move(timeMapping_)), tool(std::move(tool_)),
      deleted(deleted_), createdAt(createdAt_), updatedAt(updatedAt_) {}

void to_json(nlohmann::json& j, const DerivationEdge::Ref& ref) {
    j = nlohmann::json::object();
    if (ref.contentKey) j["content_key"] = *ref.contentKey;
    j["path_hint"] = ref.pathHint;
}

void from_json(const nlohmann::json& j, DerivationEdge::Ref& ref) {
    detail::requireObject(j, "reference");
    DerivationEdge::Ref out;
    out.contentKey = detail::optionalString(j, "content_key");
    out.pathHint = detail::optionalString(j, "path_hint").value_or("");
    ref = std::move(out);
}

void to_json(nlohmann::json& j, const DerivationEdge::TimeSpan& span) {
    j = nlohmann::json::object();
    j["child_in_ms"] = span.childInMs;
    j["child_out_ms"] = span.childOutMs;
    j["parent_in_ms"] = span.parentInMs;
    j["parent_out_ms"] = span.parentOutMs;
}

void from_json(const nlohmann::json& j, DerivationEdge::TimeSpan& span) {
    detail::requireObject(j, "time span");
    span.childInMs = detail::requiredInt64(j, "child_in_ms");
    span.childOutMs = detail::requiredInt64(j, "child_out_ms");
    span.parentInMs = detail::requiredInt64(j, "parent_in_ms");
    span.parentOutMs = detail::requiredInt64(j, "parent_out_ms");
}

void to_json(nlohmann::json& j, const DerivationEdge& e) {
    j = nlohmann::json::object();
    j["id"] = e.id;
    j["parent_ref"] = e.parent;
    j["child_ref"] = e.child;
    j["transform_kind"] = e.transformKind;
    if (e.timeMapping) j["time_mapping"] = *e.timeMapping;
    if (e.tool) j["tool"] = *e.tool;
    if (e.deleted) j["deleted"] = true;
    j["created_at"] = core::unixSeconds(e.createdAt);
    j["updated_at"] = core::unixSeconds(e.updatedAt);
}

void from_json(const nlohmann::json& j, DerivationEdge& edge) {
    detail::requireObject(j, "derivation edge");
    DerivationEdge e;
    e.id = core::text::lowercased(detail::requiredString(j, "id"));
    e.parent = lenientRef(j, "parent_ref");
    e.child = lenientRef(j, "child_ref");
    e.transformKind =
        detail::optionalString(j, "transform_kind").value_or(std::string(DerivationEdge::kindCopy));
    e.timeMapping = lenientMapping(j);
    e.tool = detail::optionalString(j, "tool");
    e.deleted = detail::optionalBool(j, "deleted").value_or(false);
    e.createdAt = detail::timestamp(j, "created_at");
    e.updatedAt = detail::timestamp(j, "updated_at");
    edge = std::move(e);
}

} // namespace quillon::sidecar
