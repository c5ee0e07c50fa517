#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// One edge of the file lineage: the child file was made from the parent by a transform.
struct DerivationEdge {
    struct Ref {
        std::optional<std::string> contentKey;
        std::string pathHint; // the path when the edge was recorded; a hint only
        bool operator==(const Ref&) const = default;
    };

    // Milliseconds.
    struct TimeSpan {
        std::int64_t childInMs = 0;
        std::int64_t childOutMs = 0;
        std::int64_t parentInMs = 0;
        std::int64_t parentOutMs = 0;
        bool operator==(const TimeSpan&) const = default;
    };

    static constexpr std::string_view kindCopy = "copy";
    static constexpr std::string_view kindProxy = "proxy";
    static constexpr std::string_view kindTranscode = "transcode";
    static constexpr std::string_view kindSequenceExport = "sequence_export";
    static constexpr std::string_view kindNLEImport = "nle_import";

    DerivationEdge() = default;
    // Member-wise; the id is stored lower-cased.
    DerivationEdge(std::string id, Ref parent, Ref child, std::string transformKind,
                   std::optional<std::vector<TimeSpan>> timeMapping, std::optional<std::string> tool,
                   bool deleted, core::UnixTime createdAt, core::UnixTime updatedAt);

    std::string id;
    Ref parent;
    Ref child;
    std::string transformKind = std::string(kindCopy); // any text, taken unchanged
    std::optional<std::vector<TimeSpan>> timeMapping;  // absent: the edge covers both files whole
    std::optional<std::string> tool;
    bool deleted = false;
    core::UnixTime createdAt{};
    core::UnixTime updatedAt{};

    bool operator==(const DerivationEdge&) const = default;
};

void to_json(nlohmann::json& j, const DerivationEdge::Ref& ref);
void from_json(const nlohmann::json& j, DerivationEdge::Ref& ref);
void to_json(nlohmann::json& j, const DerivationEdge::TimeSpan& span);
void from_json(const nlohmann::json& j, DerivationEdge::TimeSpan& span);
void to_json(nlohmann::json& j, const DerivationEdge& edge);
// References and the time mapping that do not read become empty / absent; "id", "transform_kind", "tool"
// and "deleted" of the wrong type throw DecodingError.
void from_json(const nlohmann::json& j, DerivationEdge& edge);

} // namespace quillon::sidecar
