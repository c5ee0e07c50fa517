#include "core/timeline/BoundaryKind.h"

#include "core/common/DecodingError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quillon::core {

std::string_view toString(BoundaryKind kind) {
    switch (kind) {
    case BoundaryKind::edit:
        return "edit";
    case BoundaryKind::framingChange:
        return "framingChange";
    }
    return "edit";
}

std::optional<BoundaryKind> boundaryKindFromString(std::string_view text) {
    if (text == "edit") return BoundaryKind::edit;
    if (text == "framingChange") return BoundaryKind::framingChange;
    return std::nullopt;
}

void to_json(nlohmann::json& j, BoundaryKind kind) {
    j = std::string(toString(kind));
}

void from_json(const nlohmann::json& j, BoundaryKind& kind) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("boundary kind is not a string");
    const auto parsed = boundaryKindFromString(j.get_ref<const std::string&>());
    if (!parsed) throw DecodingError::dataCorrupted("not a boundary kind: " + j.get<std::string>());
    kind = *parsed;
}

} // namespace quillon::core
