#pragma once

#include "core/suggestions/FieldSuggestion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::core {

// The whole proposal for one clip: its field suggestions, a suggested file name and how many
// suggestions the confidence floor hid.
struct ClipSuggestion {
    std::vector<FieldSuggestion> fields;
    std::string suggestedFilename;
    std::int64_t hiddenByFloor = 0;

    bool operator==(const ClipSuggestion&) const = default;
};

} // namespace quillon::core
