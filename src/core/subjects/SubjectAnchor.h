#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One example box of a subject: the entity is (or, for a negative example, is not) seen in a normalised
// box (origin bottom-left, y up) at one frame time of one clip. Removed anchors stay as tombstones so the
// removal merges.
struct SubjectAnchor {
    static constexpr std::string_view polarityPositive = "positive";
    static constexpr std::string_view polarityNegative = "negative";
    static constexpr std::string_view sourceMarquee = "marquee";
    static constexpr std::string_view sourceJerseyGrounded = "jersey-grounded";
    static constexpr std::string_view sourceVLMGrounded = "vlm-grounded";

    std::string id;       // lower case
    std::string entityID; // lower case
    std::optional<std::string> assetID;
    std::int64_t tMs = 0;
    double bboxX = 0, bboxY = 0, bboxW = 1, bboxH = 1;
    std::string polarity{polarityPositive};
    std::string model; // the embedder of the cached vector; empty when none is known
    std::int64_t normVersion = 0;
    bool pending = false; // a proposal no user has confirmed yet
    std::string source;   // empty for a plain mark
    bool deleted = false;
    UnixTime createdAt{};
    UnixTime updatedAt{}; // the clock of the merge

    SubjectAnchor() = default;
    // Lower-cases the id and the entity id.
    SubjectAnchor(std::string_view id, std::string_view entityID, std::optional<std::string> assetID,
                  std::int64_t tMs, double bboxX, double bboxY, double bboxW, double bboxH,
                  std::string polarity, std::string model, std::int64_t normVersion, bool pending,
                  std::string source, bool deleted, UnixTime createdAt, UnixTime updatedAt);

    bool isPositive() const { return !deleted && !pending && polarity == polarityPositive; }
    bool isNegative() const { return !deleted && !pending && polarity == polarityNegative; }
    bool isPendingProposal() const { return !deleted && pending; }
    bool rendersAsPresence(bool includingPendingProposals) const {
        return !deleted && polarity != polarityNegative && (includingPendingProposals || !pending);
    }
    bool isAIGrounded() const { return source == sourceJerseyGrounded || source == sourceVLMGrounded; }

    // The compact JSON text with sorted keys and "/" unescaped; empty when it cannot be encoded.
    static std::string encodedText(const SubjectAnchor& anchor);
    // Two copies of one anchor: the later updatedAt, then the tombstone, then the copy whose text orders
    // first; the winner keeps the earlier createdAt. Symmetric.
    static SubjectAnchor merged(const SubjectAnchor& a, const SubjectAnchor& b);
    // One anchor per id, sorted by id, tombstones kept.
    static std::vector<SubjectAnchor> mergedAnchors(const std::vector<SubjectAnchor>& local,
                                                    const std::vector<SubjectAnchor>& incoming);

    bool operator==(const SubjectAnchor&) const = default;
};

// Snake-case keys, dates as seconds since 1970. Reading throws DecodingError for a missing or non-text
// "id" or "entity_id"; every other damaged value takes its default.
void to_json(nlohmann::json& j, const SubjectAnchor& anchor);
void from_json(const nlohmann::json& j, SubjectAnchor& anchor);

} // namespace quillon::core
