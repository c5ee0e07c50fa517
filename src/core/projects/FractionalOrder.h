#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Order keys for lists that several copies edit: each key is a base-36 fraction over `digits`, so keys
// compare as texts in the order of their fractions. Arguments are cleaned first: characters that are
// not digits are dropped, trailing zeros removed, and a key with no digit left counts as absent.
// Every operation is pure, never fails and returns a well-formed key.
struct FractionalOrder {
    static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The key used when there is no usable bound.
    static constexpr std::string_view middleKey = "i";

    // The value (0 to 35) of a digit character; nothing for any other character.
    static std::optional<int> digitValue(char c);

    // A key greater than `after`.
    static std::string append(std::optional<std::string_view> after);
    // A key smaller than `before`.
    static std::string prepend(std::optional<std::string_view> before);
    // A key strictly between two different bounds given in order; after a lone lower bound; before a
    // lone upper bound; after the greater one for equal or inverted bounds.
    static std::string between(std::optional<std::string_view> lower, std::optional<std::string_view> upper);
    // Not empty, only digits, not ending in the digit 0.
    static bool isValid(std::string_view key);
};

} // namespace quillon::core
