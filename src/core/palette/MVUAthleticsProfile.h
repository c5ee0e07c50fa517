#pragma once

#include "core/palette/LookupTable.h"

#include <array>
#include <string_view>

// The season roster of the demonstration palette (DefaultLogSelectorProfiles::mvuAthletics), attached to
// it as a lookup table. The roster is invented.
namespace quillon::core::MVUAthletics {

inline constexpr std::string_view lookupTableID = "mvu-football-2026";

struct Athlete {
    std::string_view jersey; // decimal, no leading zeros
    std::string_view name;
    std::string_view position;
};

// Ordered by jersey number; numbers held by two athletes (offense, then defense) stand together.
extern const std::array<Athlete, 108> athletes;

// Built anew on every call.
LookupTable rosterTable();

} // namespace quillon::core::MVUAthletics
