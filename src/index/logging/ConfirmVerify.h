#pragma once

#include "core/palette/FieldDef.h"
#include "index/tables/logging/FieldValue.h"

#include <optional>

namespace quillon::index {

// Whether a value written as confirmed is what the index reads back, so that a batch of confirmed
// suggestions can report which writes were taken.
namespace ConfirmVerify {

// False without a read-back. Keywords compare as sets of lower-cased texts. A review flag compares
// cleared with cleared, a list with a list of the same texts in order, and a scalar with a scalar by
// their lower-cased words, "flagged" counting as "good" and "rejected" as "bad". Any other target
// compares exactly.
bool taken(const FieldValue& planned, const std::optional<FieldValue>& readBack, const core::FieldDef& def);

} // namespace ConfirmVerify
} // namespace quillon::index
