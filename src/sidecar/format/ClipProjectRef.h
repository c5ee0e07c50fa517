#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/ClipSubjectRef.h"
#include "sidecar/format/LogField.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One project membership of a clip, with its subjects and project log fields. Its id is its projectID.
struct ClipProjectRef {
    ClipProjectRef() = default;
    // Member-wise; the project id is stored lower-cased.
    ClipProjectRef(std::string projectID, std::string projectName, bool deleted, core::UnixTime updatedAt,
                   std::vector<ClipSubjectRef> subjects, std::map<std::string, LogField> fields);

    std::string projectID;
    std::string projectName;
    bool deleted = false;
    core::UnixTime updatedAt{};
    std::vector<ClipSubjectRef> subjects;
    std::map<std::string, LogField> fields;

    bool operator==(const ClipProjectRef&) const = default;
};

void to_json(nlohmann::json& j, const ClipProjectRef& project);
// Subjects and fields are read one by one (a bad one is dropped).
void from_json(const nlohmann::json& j, ClipProjectRef& project);

} // namespace quillon::sidecar
