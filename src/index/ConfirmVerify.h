#pragma once

#include "core/palette/FieldDef.h"
#include "index/FieldValue.h"

#include <optional>

namespace quillon::index {

// Whether a value written as confirmed is what the index reads back, so that a batch of confirmed
// suggestions can report which writes were taken.
namespace ConfirmVerify {

// False without a read-back. Keywords compare as sets of lower-cased texts; a review flag compares
// by the flag the write stores for it; any other target compares exactly.
bool taken(const FieldValue& planned, const std::optional<FieldValue>& readBack, const core::FieldDef& def);

} // namespace ConfirmVerify
} // namespace quillon::index
