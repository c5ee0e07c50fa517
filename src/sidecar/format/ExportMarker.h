#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::sidecar {

// A marker or segment as the interchange writers take it. Nothing is validated: times, empty texts and
// colour names outside the marker colours pass through unchanged.
struct ExportMarker {
    std::string id;
    std::int64_t tMs = 0;
    std::int64_t durationMs = 0; // 0 for a point
    std::string color;
    std::optional<std::string> name;
    std::optional<std::string> comment;
    std::optional<std::string> author;
    std::string source; // "user" or "ai"
    std::string kind;   // "marker" or "segment"

    bool operator==(const ExportMarker&) const = default;
};

} // namespace quillon::sidecar
