#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/ExportMarker.h"
#include "sidecar/format/LogSource.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::sidecar {

// A point or short span on a clip's timeline (milliseconds of source-media time from the clip start).
struct Marker {
    Marker() = default;
    // Member-wise; the id is stored lower-cased.
    Marker(std::string id, std::int64_t tMs, std::int64_t durationMs, std::string color,
           std::optional<std::string> name, std::optional<std::string> comment,
           std::optional<std::string> author, LogSource source, bool deleted, core::UnixTime createdAt,
           core::UnixTime updatedAt);

    std::string id;
    std::int64_t tMs = 0;
    std::int64_t durationMs = 0;
    std::string color = "green"; // any text, taken unchanged
    std::optional<std::string> name;
    std::optional<std::string> comment;
    std::optional<std::string> author;
    LogSource source = LogSource::user;
    bool deleted = false;
    core::UnixTime createdAt{};
    core::UnixTime updatedAt{};

    // The tombstone is not looked at; leaving deleted markers out is the caller's business.
    ExportMarker exportMarker() const;

    bool operator==(const Marker&) const = default;
};

void to_json(nlohmann::json& j, const Marker& marker);
// Throws DecodingError when "id" or "t_ms" is missing or a typed key has the wrong type.
void from_json(const nlohmann::json& j, Marker& marker);

} // namespace quillon::sidecar
