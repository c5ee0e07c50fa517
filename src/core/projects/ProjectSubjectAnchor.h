#pragma once

#include "core/models/AnchorEmbeddingSpace.h"
#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One example box of a project subject, with its embedding vector.
struct ProjectSubjectAnchor {
    std::string id;                        // lower case
    std::optional<std::string> contentKey; // of the clip the box was taken in
    std::int64_t tMs = 0;                  // time of the frame in that clip
    double bboxX = 0, bboxY = 0, bboxW = 0, bboxH = 0;
    std::string polarity{"positive"}; // "positive" or "negative"
    std::string model;                // id of the engine that made `vector`
    std::int64_t normVersion = 0;
    std::vector<float> vector;
    bool deleted = false;
    UnixTime updatedAt{};

    ProjectSubjectAnchor() = default;
    // Lower-cases the id.
    ProjectSubjectAnchor(std::string_view id, std::optional<std::string> contentKey, std::int64_t tMs,
                         double bboxX, double bboxY, double bboxW, double bboxH, std::string polarity,
                         std::string model, std::int64_t normVersion, std::vector<float> vector, bool deleted,
                         UnixTime updatedAt);

    // False exactly when the polarity is the text "negative" (compared case-sensitively).
    bool isPositive() const { return polarity != "negative"; }
    AnchorEmbeddingSpace embeddingSpace() const { return classifyAnchorEmbedding(model, normVersion); }

    bool operator==(const ProjectSubjectAnchor&) const = default;
};

// Inside the project file. Reading throws DecodingError for a missing or non-text "id" and for any other
// present value of the wrong type (dates excepted: they follow the date rule).
void to_json(nlohmann::json& j, const ProjectSubjectAnchor& anchor);
void from_json(const nlohmann::json& j, ProjectSubjectAnchor& anchor);

} // namespace quillon::core
