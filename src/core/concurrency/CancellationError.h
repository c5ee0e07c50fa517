#pragma once

#include "core/common/Error.h"

#include <string_view>

namespace quillon::core {

// Thrown by a blocking operation whose stop token was triggered before it could finish.
// Domain "QuillonCore.Cancellation", no kinds; what() is "cancelled".
class CancellationError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.Cancellation";

    static CancellationError cancelled() { return CancellationError(); }

private:
    CancellationError() : Error(kDomain, 0, "cancelled") {}
};

} // namespace quillon::core
