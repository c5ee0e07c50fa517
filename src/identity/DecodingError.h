#pragma once

#include <stdexcept>
#include <string>

namespace quillon::identity {

// A stored value that does not read as the type it should be (a data-corrupted decoding error).
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const std::string& description) : std::runtime_error(description) {}
};

} // namespace quillon::identity
