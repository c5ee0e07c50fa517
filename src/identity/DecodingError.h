#pragma once

#include "identity/Error.h"

#include <string>
#include <string_view>

namespace quillon::identity {

// A stored value that does not read as the type it should be. Domain "QuillonIdentity.Decoding", no kinds.
class DecodingError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonIdentity.Decoding";

    static DecodingError dataCorrupted(const std::string& description) { return DecodingError(description); }

private:
    explicit DecodingError(const std::string& description) : Error(kDomain, 0, description) {}
};

} // namespace quillon::identity
