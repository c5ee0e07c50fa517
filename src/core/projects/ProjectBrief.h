#pragma once

#include "core/projects/ProjectAIDigest.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The editorial brief of a project. Every field is optional; an empty text counts as present.
struct ProjectBrief {
    static constexpr std::array<std::string_view, 5> knownDeliverableTypes{"selects", "highlight", "social",
                                                                           "stringout", "custom"};

    std::optional<std::string> deliverableType{}; // any text is accepted
    std::optional<double> targetDurationSeconds{};
    std::optional<std::string> aspect{}; // "16:9", "9:16"
    std::optional<std::string> toneNotes{};
    std::optional<std::vector<std::string>> mustInclude{};
    std::optional<std::vector<std::string>> exclusions{};
    std::optional<ProjectAIDigest> aiDigest{};

    // No value, and the two lists absent or empty.
    bool isEmpty() const;

    bool operator==(const ProjectBrief&) const = default;
};

// Each key only when its value is present. Reading an object never fails: a value of the wrong kind
// reads as absent, field by field. Reading a value that is not an object throws DecodingError.
void to_json(nlohmann::json& j, const ProjectBrief& brief);
void from_json(const nlohmann::json& j, ProjectBrief& brief);

} // namespace quillon::core
