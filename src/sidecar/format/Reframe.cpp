#include "sidecar/format/Reframe.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::sidecar {

bool Reframe::isIdentity() const {
    if (deleted) return true;
    const double turns = rotationDegrees / 360.0;
    if (std::abs(rotationDegrees - std::round(turns) * 360.0) > 1e-6) return false;
    if (mirrored) return false;
    return !crop || (crop->x == 0 && crop->y == 0 && crop->width == 1 && crop->height == 1);
}

std::optional<Reframe> Reframe::merge(const std::optional<Reframe>& first,
                                      const std::optional<Reframe>& second) {
    if (!first) return second;
    if (!second) return first;
    return core::unixSeconds(first->updatedAt) >= core::unixSeconds(second->updatedAt) ? first : second;
}

void to_json(nlohmann::json& j, const Reframe& r) {
    j = nlohmann::json::object();
    j["rotation"] = r.rotationDegrees;
    j["mirrored"] = r.mirrored;
    if (r.crop)
        j["crop"] = {
            {"x", r.crop->x}, {"y", r.crop->y}, {"width", r.crop->width}, {"height", r.crop->height}};
    if (r.fit == Reframe::Fit::original) j["fit"] = "original";
    j["updated_at"] = core::unixSeconds(r.updatedAt);
    if (r.deleted) j["deleted"] = true;
}

void from_json(const nlohmann::json& j, Reframe& reframe) {
    detail::requireObject(j, "reframe");
    Reframe r;
    r.rotationDegrees = detail::optionalDouble(j, "rotation").value_or(0.0);
    r.mirrored = detail::optionalBool(j, "mirrored").value_or(false);
    if (const nlohmann::json* crop = core::JsonFields::member(j, "crop"); crop && crop->is_object()) {
        try {
            r.crop = Reframe::Crop{detail::requiredDouble(*crop, "x"), detail::requiredDouble(*crop, "y"),
                                   detail::requiredDouble(*crop, "width"),
                                   detail::requiredDouble(*crop, "height")};
        } catch (const core::DecodingError&) {
            r.crop.reset();
        }
    }
    if (const nlohmann::json* fit = core::JsonFields::member(j, "fit");
        fit && fit->is_string() && *fit == "original")
        r.fit = Reframe::Fit::original;
    r.updatedAt = core::unixTime(detail::optionalDouble(j, "updated_at").value_or(0.0));
    r.deleted = detail::optionalBool(j, "deleted").value_or(false);
    reframe = r;
}

} // namespace quillon::sidecar
