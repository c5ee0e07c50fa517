#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// One field changed by a key batch: its label and the values set (empty when cleared).
struct StampedField {
    std::string label;
    std::vector<std::string> values;

    bool operator==(const StampedField&) const = default;
};

// The confirmation text of a stamp: "Action = gain, tackle · Side cleared"; absent for no fields.
struct TagStampConfirmation {
    static std::optional<std::string> text(const std::vector<StampedField>& fields);
};

} // namespace quillon::core
