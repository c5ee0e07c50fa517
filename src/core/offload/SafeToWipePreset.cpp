#include "core/offload/SafeToWipePreset.h"

namespace quillon::core {

std::string_view toString(SafeToWipePreset preset) {
    switch (preset) {
    case SafeToWipePreset::oneDestination:
        return "oneDestination";
    case SafeToWipePreset::twoDestinations:
        return "twoDestinations";
    case SafeToWipePreset::threeDestinations:
        return "threeDestinations";
    case SafeToWipePreset::netflixStrict:
        return "netflixStrict";
    }
    return "twoDestinations";
}

std::optional<SafeToWipePreset> safeToWipePresetFromString(std::string_view text) {
    for (auto preset : {SafeToWipePreset::oneDestination, SafeToWipePreset::twoDestinations,
                        SafeToWipePreset::threeDestinations, SafeToWipePreset::netflixStrict}) {
        if (toString(preset) == text) return preset;
    }
    return std::nullopt;
}

} // namespace quillon::core
