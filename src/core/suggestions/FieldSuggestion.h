#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One proposed value list for one field of a logging palette.
struct FieldSuggestion {
    std::string key;
    std::string label;
    std::vector<std::string> values;
    double confidence = 0;
    std::string source;
    std::optional<std::string> note;

    bool operator==(const FieldSuggestion&) const = default;
};

} // namespace quillon::core
