#pragma once

#include <exception>
#include <optional>

namespace quillon::core {

// Runs `fn`; its value, or none when it throws a std::exception. For reads whose failure the caller
// turns into an empty or unchanged value.
template <class F> auto caught(F fn) -> std::optional<decltype(fn())> {
    try {
        return fn();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quillon::core
