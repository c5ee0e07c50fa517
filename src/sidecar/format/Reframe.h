#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quillon::sidecar {

// A clip's view-only reframe: rotation, mirroring, crop and fit.
struct Reframe {
    struct Crop {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Crop&) const = default;
    };
    enum class Fit { expand, original };

    double rotationDegrees = 0;
    bool mirrored = false;
    std::optional<Crop> crop;
    Fit fit = Fit::expand;
    core::UnixTime updatedAt{};
    bool deleted = false;

    // Of two reframes (the newer side's first) the one changed later; the first on equal times. A
    // deleted reframe competes like any other.
    static std::optional<Reframe> merge(const std::optional<Reframe>& first,
                                        const std::optional<Reframe>& second);

    // True for a tombstone, else when the rotation is a whole number of turns (within 1e-6), nothing is
    // mirrored and the crop is absent or the whole frame; the fit plays no part.
    bool isIdentity() const;

    bool operator==(const Reframe&) const = default;
};

void to_json(nlohmann::json& j, const Reframe& reframe);
// "rotation", "mirrored", "updated_at" or "deleted" of the wrong type throw DecodingError; a crop or fit
// that does not read is no crop / "expand".
void from_json(const nlohmann::json& j, Reframe& reframe);

} // namespace quillon::sidecar
