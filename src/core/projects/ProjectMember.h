#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One clip of a project, or one pin or exclude of a smart bin.
struct ProjectMember {
    static constexpr std::string_view pinKindPin = "pin";
    static constexpr std::string_view pinKindExclude = "exclude";

    std::string id; // lower case
    std::optional<std::string> assetContentKey;
    std::string pathHint; // where the clip was when it was added
    std::string orderKey{"i"};
    std::optional<std::string> note;
    std::optional<std::string> pinKind; // absent for a plain member; any text but "exclude" is a pin
    bool deleted = false;
    UnixTime addedAt{};
    UnixTime updatedAt{};

    ProjectMember() = default;
    // Lower-cases the id.
    ProjectMember(std::string_view id, std::optional<std::string> assetContentKey, std::string pathHint,
                  std::string orderKey, std::optional<std::string> note, std::optional<std::string> pinKind,
                  bool deleted, UnixTime addedAt, UnixTime updatedAt);

    bool isExclude() const { return pinKind && *pinKind == pinKindExclude; }

    bool operator==(const ProjectMember&) const = default;
};

// Inside the project file. Reading throws DecodingError for a missing or non-text "id" and for a value of
// the wrong type at "content_key", "path_hint", "order_key", "note" or "deleted"; a "pin_kind" that is
// not text reads as none; dates follow the date rule.
void to_json(nlohmann::json& j, const ProjectMember& member);
void from_json(const nlohmann::json& j, ProjectMember& member);

} // namespace quillon::core
