#pragma once

#include "index/tables/logging/FieldValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon::app {

// The texts and levels of a field's pending AI suggestion. No widget here.
class FieldSuggestionValues {
public:
    FieldSuggestionValues() = delete;

    // A scalar's text, a list joined with ", ", empty for cleared.
    static std::string suggestionText(const index::FieldValue& value);
    // 3 from 0.66, 2 from 0.4, else 1 (also for negative values and NaN).
    static int confidenceLevel(double confidence);
    // A non-empty list with both per-value callbacks shows one chip per value; anything else one whole row.
    static bool usesChips(const index::FieldValue& value, bool hasPerValueCallbacks);
    static std::string chipsAccessibleLabel(std::string_view label, const std::vector<std::string>& names);
    static std::string wholeAccessibleLabel(std::string_view label, const index::FieldValue& value);
};

} // namespace quillon::app
