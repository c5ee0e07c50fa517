#include "sidecar/format/Segment.h"

#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quillon::sidecar {

namespace {

// A lenient member: a value of the wrong type reads as absent.
std::optional<double> lenientDouble(const nlohmann::json& j, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    return v ? core::JsonFields::asDouble(*v) : std::nullopt;
}

} // namespace

Segment::Segment(std::string id_, std::int64_t tInMs_, std::int64_t tOutMs_, std::string color_,
                 std::optional<std::string> name_, std::optional<std::string> comment_,
                 std::optional<std::string> author_, LogSource source_, std::optional<Fields> fields_,
                 std::optional<double> confidence_, std::optional<double> boundaryConfidence_, bool deleted_,
                 core::UnixTime createdAt_, core::UnixTime updatedAt_)
    : id(core::text::lowercased(id_)), tInMs(tInMs_), tOutMs(tOutMs_), color(std::move(color_)),
      name(std::move(name_)), comment(std::move(comment_)), author(std::move(author_)), source(source_),
      fields(std::move(fields_)), confidence(confidence_), boundaryConfidence(boundaryConfidence_),
      deleted(deleted_), createdAt(createdAt_), updatedAt(updatedAt_) {}

ExportMarker Segment::exportMarker() const {
    std::int64_t duration = 0;
    if (tOutMs > tInMs && __builtin_sub_overflow(tOutMs, tInMs, &duration))
        duration = std::numeric_limits<std::int64_t>::max();
    return ExportMarker{
        id, tInMs, duration, color, name, comment, author, std::string(toString(source)), "segment"};
}

void to_json(nlohmann::json& j, const Segment& s) {
    j = nlohmann::json::object();
    j["id"] = s.id;
    j["t_in_ms"] = s.tInMs;
    j["t_out_ms"] = s.tOutMs;
    j["color"] = s.color;
    if (s.name) j["name"] = *s.name;
    if (s.comment) j["comment"] = *s.comment;
    if (s.author) j["author"] = *s.author;
    j["source"] = std::string(toString(s.source));
    if (s.fields) j["fields"] = *s.fields;
    if (s.confidence) j["confidence"] = *s.confidence;
    if (s.boundaryConfidence) j["boundary_confidence"] = *s.boundaryConfidence;
    if (s.deleted) j["deleted"] = true;
    j["created_at"] = core::unixSeconds(s.createdAt);
    j["updated_at"] = core::unixSeconds(s.updatedAt);
}

void from_json(const nlohmann::json& j, Segment& segment) {
    detail::requireObject(j, "segment");
    Segment s;
    s.id = core::text::lowercased(detail::requiredString(j, "id"));
    s.tInMs = detail::requiredInt64(j, "t_in_ms");
    s.tOutMs = detail::requiredInt64(j, "t_out_ms");
    s.color = detail::optionalString(j, "color").value_or("green");
    s.name = detail::optionalString(j, "name");
    s.comment = detail::optionalString(j, "comment");
    s.author = detail::optionalString(j, "author");
    s.source = detail::readSource(j);
    if (const nlohmann::json* f = core::JsonFields::member(j, "fields"))
        s.fields = core::JsonFields::asStringListMap(*f);
    s.confidence = lenientDouble(j, "confidence");
    s.boundaryConfidence = lenientDouble(j, "boundary_confidence");
    s.deleted = detail::optionalBool(j, "deleted").value_or(false);
    s.createdAt = detail::timestamp(j, "created_at");
    s.updatedAt = detail::timestamp(j, "updated_at");
    segment = std::move(s);
}

} // namespace quillon::sidecar
