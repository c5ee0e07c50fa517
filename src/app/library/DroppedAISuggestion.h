#pragma once

#include <string>

namespace quillon::app {

// An AI value left out of a clip's log because its field did not offer it as an option.
struct DroppedAISuggestion {
    std::string key; // the field key
    std::string value;
    bool operator==(const DroppedAISuggestion&) const = default;
};

} // namespace quillon::app
