#pragma once

#include "core/palette/FieldDef.h"
#include "index/tables/logging/FieldValue.h"
#include "sidecar/format/LogSource.h"

namespace quillon::index {

// One edit of a palette field of a clip: the profile's definition of the field, the value, who
// proposed it and whether a person confirmed it.
struct FieldWrite {
    core::FieldDef def;
    FieldValue value;
    sidecar::LogSource source = sidecar::LogSource::user;
    bool confirmed = false;

    bool operator==(const FieldWrite&) const = default;
};

} // namespace quillon::index
