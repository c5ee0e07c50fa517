#pragma once

#include <stdexcept>

namespace quillon::core {

// Thrown by a blocking operation whose stop token was triggered before it could finish.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("cancelled") {}
};

} // namespace quillon::core
