#include "sidecar/format/Marker.h"

#include "core/common/Text.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

Marker::Marker(std::string id_, std::int64_t tMs_, std::int64_t durationMs_, std::string color_,
               std::optional<std::string> name_, std::optional<std::string> comment_,
               std::optional<std::string> author_, LogSource source_, bool deleted_,
               core::UnixTime createdAt_, core::UnixTime updatedAt_)
    : id(core::text::lowercased(id_)), tMs(tMs_), durationMs(durationMs_), color(std::move(color_)),
      name(std::move(name_)), comment(std::move(comment_)), author(std::move(author_)), source(source_),
      deleted(deleted_), createdAt(createdAt_), updatedAt(updatedAt_) {}

ExportMarker Marker::exportMarker() const {
    return ExportMarker{id,      tMs, durationMs, color, name, comment, author, std::string(toString(source)),
                        "marker"};
}

void to_json(nlohmann::json& j, const Marker& m) {
    j = nlohmann::json::object();
    j["id"] = m.id;
    j["t_ms"] = m.tMs;
    j["duration_ms"] = m.durationMs;
    j["color"] = m.color;
    if (m.name) j["name"] = *m.name;
    if (m.comment) j["comment"] = *m.comment;
    if (m.author) j["author"] = *m.author;
    j["source"] = std::string(toString(m.source));
    if (m.deleted) j["deleted"] = true;
    j["created_at"] = core::unixSeconds(m.createdAt);
    j["updated_at"] = core::unixSeconds(m.updatedAt);
}

void from_json(const nlohmann::json& j, Marker& marker) {
    detail::requireObject(j, "marker");
    Marker m;
    m.id = core::text::lowercased(detail::requiredString(j, "id"));
    m.tMs = detail::requiredInt64(j, "t_ms");
    m.durationMs = detail::optionalInt64(j, "duration_ms").value_or(0);
    m.color = detail::optionalString(j, "color").value_or("green");
    m.name = detail::optionalString(j, "name");
    m.comment = detail::optionalString(j, "comment");
    m.author = detail::optionalString(j, "author");
    m.source = detail::readSource(j);
    m.deleted = detail::optionalBool(j, "deleted").value_or(false);
    m.createdAt = detail::timestamp(j, "created_at");
    m.updatedAt = detail::timestamp(j, "updated_at");
    marker = std::move(m);
}

} // namespace quillon::sidecar
