#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/LogSource.h"

#include <nlohmann/json_fwd.hpp>

namespace quillon::sidecar {

// Who last set one native clip field ("review_flag", "rating", "color_label", "notes", "tags").
struct FieldProvenance {
    LogSource source = LogSource::user;
    bool confirmed = true;
    core::UnixTime updatedAt{};

    bool operator==(const FieldProvenance&) const = default;
};

// "confirmed" is written only when false and reads as true when absent.
void to_json(nlohmann::json& j, const FieldProvenance& provenance);
void from_json(const nlohmann::json& j, FieldProvenance& provenance);

} // namespace quillon::sidecar
