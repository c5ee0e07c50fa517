#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LookupTable.h"

#include <array>
#include <string_view>

// A demonstration palette: the American Football profile with a season roster attached as a lookup
// table and a Shift code layer that turns jersey numbers into athletes' names. The roster is invented.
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
LogSelectorProfile profile();

} // namespace quillon::core::MVUAthletics
