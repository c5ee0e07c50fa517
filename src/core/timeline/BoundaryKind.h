#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace quillon::core {

// The kind of a scene boundary. The raw values are the persisted form.
enum class BoundaryKind {
    edit,          // "edit": a cut
    framingChange, // "framingChange": a change of framing
};

std::string_view toString(BoundaryKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<BoundaryKind> boundaryKindFromString(std::string_view text);

// The raw value as a single string; any other value fails with DecodingError.
void to_json(nlohmann::json& j, BoundaryKind kind);
void from_json(const nlohmann::json& j, BoundaryKind& kind);

} // namespace quillon::core
