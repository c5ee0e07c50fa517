#include "sidecar/format/ClipProjectRef.h"

#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "sidecar/format/detail/JsonRead.h"
#include "sidecar/format/detail/Lenient.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

ClipProjectRef::ClipProjectRef(std::string projectID_, std::string projectName_, bool deleted_,
                               core::UnixTime updatedAt_, std::vector<ClipSubjectRef> subjects_,
                               std::map<std::string, LogField> fields_)
    : projectID(core::text::lowercased(projectID_)), projectName(std::move(projectName_)), deleted(deleted_),
      updatedAt(updatedAt_), subjects(std::move(subjects_)), fields(std::move(fields_)) {}

void to_json(nlohmann::json& j, const ClipProjectRef& p) {
    j = nlohmann::json::object();
    j["project_id"] = p.projectID;
    j["project_name"] = p.projectName;
    if (p.deleted) j["deleted"] = true;
    j["updated_at"] = core::unixSeconds(p.updatedAt);
    if (!p.subjects.empty()) j["subjects"] = p.subjects;
    if (!p.fields.empty()) j["fields"] = p.fields;
}

void from_json(const nlohmann::json& j, ClipProjectRef& project) {
    detail::requireObject(j, "project reference");
    ClipProjectRef p;
    p.projectID = core::text::lowercased(detail::requiredString(j, "project_id"));
    p.projectName = detail::optionalString(j, "project_name").value_or("");
    p.deleted = detail::optionalBool(j, "deleted").value_or(false);
    p.updatedAt = detail::timestamp(j, "updated_at");
    if (const nlohmann::json* subjects = core::JsonFields::member(j, "subjects");
        subjects && subjects->is_array())
        p.subjects = detail::eachOf<ClipSubjectRef>(*subjects);
    if (const nlohmann::json* fields = core::JsonFields::member(j, "fields"); fields && fields->is_object())
        p.fields = detail::eachEntryOf<LogField>(*fields);
    project = std::move(p);
}

} // namespace quillon::sidecar
