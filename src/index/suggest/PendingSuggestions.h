#pragma once

#include "core/suggestions/ClipSuggestion.h"
#include "core/suggestions/FieldSuggestion.h"
#include "index/tables/logging/FieldValue.h"

#include <map>
#include <string>
#include <vector>

namespace quillon::index {

// Which of a clip's field suggestions still wait for the user, given the clip's current values by
// field key. A suggestion without values never waits. One with values waits when the clip has no
// current values at all, when its field has no current value with content (an empty text, a cleared
// value and an empty list have none), or when it comes from the project digest and differs from the
// current value (compared element by element without regard to letter case). A suggestion of any
// other source for a field that already holds a value does not wait.
using CurrentFieldValues = std::map<std::string, FieldValue>;

// The waiting suggestions, in field order.
std::vector<core::FieldSuggestion> pendingFields(const core::ClipSuggestion& suggestion,
                                                 const CurrentFieldValues& current);
// Whether any suggestion waits.
bool hasPendingFields(const core::ClipSuggestion& suggestion, const CurrentFieldValues& current);

} // namespace quillon::index
