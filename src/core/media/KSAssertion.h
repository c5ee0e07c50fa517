#pragma once

#include <optional>
#include <string>
#include <variant>

namespace quillon::core {

// The value of a shared-storage assertion: a text, a number or a Boolean.
using KSAssertionValue = std::variant<std::string, double, bool>;

// One record (namespace, key, value) a shared-storage server holds about a clip, with who asserted it
// and when (as the server sent them).
struct KSAssertion {
    std::string namespace_;
    std::string key;
    std::optional<KSAssertionValue> value;
    std::string assertedBy;
    std::string assertedAt;
    bool operator==(const KSAssertion&) const = default;
};

} // namespace quillon::core
