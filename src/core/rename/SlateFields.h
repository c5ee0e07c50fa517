#pragma once

#include <optional>
#include <string>

namespace quillon::core {

// The slate values of a clip: scene, shot and take.
struct SlateFields {
    std::optional<std::string> scene;
    std::optional<std::string> shot;
    std::optional<std::string> take;

    bool isEmpty() const { return !scene && !shot && !take; }
    bool operator==(const SlateFields&) const = default;
};

} // namespace quillon::core
