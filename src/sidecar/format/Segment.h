#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/ExportMarker.h"
#include "sidecar/format/LogSource.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// An in-to-out span of a clip (out exclusive), with optional per-segment fields and the confidences of
// an AI proposal.
struct Segment {
    // Per-segment profile fields: field key to its values.
    using Fields = std::map<std::string, std::vector<std::string>>;

    Segment() = default;
    // Member-wise; the id is stored lower-cased.
    Segment(std::string id, std::int64_t tInMs, std::int64_t tOutMs, std::string color,
            std::optional<std::string> name, std::optional<std::string> comment,
            std::optional<std::string> author, LogSource source, std::optional<Fields> fields,
            std::optional<double> confidence, std::optional<double> boundaryConfidence, bool deleted,
            core::UnixTime createdAt, core::UnixTime updatedAt);

    std::string id;
    std::int64_t tInMs = 0;
    std::int64_t tOutMs = 0;
    std::string color = "green";
    std::optional<std::string> name;
    std::optional<std::string> comment;
    std::optional<std::string> author;
    LogSource source = LogSource::user;
    std::optional<Fields> fields;
    std::optional<double> confidence;
    std::optional<double> boundaryConfidence;
    bool deleted = false;
    core::UnixTime createdAt{};
    core::UnixTime updatedAt{};

    // Duration out minus in, 0 when negative (saturating, never overflowing).
    ExportMarker exportMarker() const;

    bool operator==(const Segment&) const = default;
};

void to_json(nlohmann::json& j, const Segment& segment);
// "fields", "confidence" and "boundary_confidence" of the wrong shape read as absent; other typed keys
// of the wrong type throw DecodingError.
void from_json(const nlohmann::json& j, Segment& segment);

} // namespace quillon::sidecar
