#pragma once

#include "index/tables/logging/FieldValue.h"

#include <string>

namespace quillon::index {

// One proposed value for a clip's log field: a scalar for a single-select field, a list for
// multi-select and players fields.
struct LogSuggestion {
    std::string key;
    FieldValue value;
    double confidence = 0;

    bool operator==(const LogSuggestion&) const = default;
};

} // namespace quillon::index
