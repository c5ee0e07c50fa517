#pragma once

#include "identity/DecodingError.h"

namespace quillon::core {

// One exception type for stored values that do not decode, shared with the identity module.
using DecodingError = identity::DecodingError;

} // namespace quillon::core
