#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// The policy that decides when an offloaded card may be wiped, stored by case name.
enum class SafeToWipePreset { oneDestination, twoDestinations, threeDestinations, netflixStrict };

std::string_view toString(SafeToWipePreset preset);
std::optional<SafeToWipePreset> safeToWipePresetFromString(std::string_view text);

} // namespace quillon::core
