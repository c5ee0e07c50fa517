#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// The whole-project AI digest, stored with a project's brief.
struct ProjectAIDigest {
    struct Chapter {
        std::string title{};
        std::optional<std::string> fromClip{};
        std::optional<std::string> toClip{};
        std::string summary{};
        bool operator==(const Chapter&) const = default;
    };
    struct Entity {
        std::string name{};
        std::optional<std::int64_t> clipCount{};
        std::optional<std::string> highlights{};
        bool operator==(const Entity&) const = default;
    };

    std::string overview{};
    std::vector<Chapter> chapters{};
    std::vector<Entity> entities{};
    std::vector<std::string> themes{};
    std::vector<std::string> jerseyPairs{};
    std::optional<std::string> model{};
    UnixTime generatedAt{};

    // The digest as plain text: the overview, then "CHAPTERS", "KEY ENTITIES" and "THEMES" sections,
    // separated by one blank line; jersey pairs, model and date are not shown.
    std::string renderedText() const;

    bool operator==(const ProjectAIDigest&) const = default;
};

// {"overview", "chapters"?, "entities"?, "themes"?, "jersey_pairs"?, "model"?, "generated_at"}: the
// four lists only when not empty, "generated_at" as Unix seconds. Reading throws DecodingError when
// "overview" is missing or any present value has the wrong type; a date that is not a number reads as
// the epoch.
void to_json(nlohmann::json& j, const ProjectAIDigest& digest);
void from_json(const nlohmann::json& j, ProjectAIDigest& digest);

} // namespace quillon::core
