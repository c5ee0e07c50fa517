#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Where pairwise alignment evidence comes from.
enum class AlignmentEdgeKind { audio, tc, fused };

std::string_view toString(AlignmentEdgeKind kind);
std::optional<AlignmentEdgeKind> alignmentEdgeKindFromString(std::string_view text);
void to_json(nlohmann::json& j, AlignmentEdgeKind kind);
void from_json(const nlohmann::json& j, AlignmentEdgeKind& kind);

// Pairwise evidence: B's start lies offsetMs after A's start on the common timeline.
struct AlignmentEdge {
    std::string assetA;
    std::string assetB;
    double offsetMs = 0; // negative when B starts earlier; negated when read from B's side
    double driftPPM = 0; // 0 for timecode edges
    float confidence = 0;
    double windowSeconds = 0; // the span the evidence covers
    AlignmentEdgeKind kind = AlignmentEdgeKind::audio;

    bool operator==(const AlignmentEdge&) const = default;
};

// The solver's placement of one clip.
struct AlignmentSolution {
    std::string assetID;
    double offsetMs = 0; // from the group's reference start to this clip's start
    double driftPPM = 0;
    float confidence = 0;
    std::optional<double> tcDisagreementMs; // audio and timecode disagreed by this much

    bool operator==(const AlignmentSolution&) const = default;
};

// Keys are the field names, all required except "tcDisagreementMs" (left out when absent, null accepted).
// Single-precision confidences are written as their shortest decimal. Failures throw DecodingError.
void to_json(nlohmann::json& j, const AlignmentEdge& edge);
void from_json(const nlohmann::json& j, AlignmentEdge& edge);
void to_json(nlohmann::json& j, const AlignmentSolution& solution);
void from_json(const nlohmann::json& j, AlignmentSolution& solution);

} // namespace quillon::core
