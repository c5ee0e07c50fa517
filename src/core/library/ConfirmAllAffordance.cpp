#include "core/library/ConfirmAllAffordance.h"

namespace quillon::core {

ConfirmAllAffordance ConfirmAllAffordance::resolve(std::int64_t batchCount, bool hasPendingSuggestions) {
    if (batchCount >= 2) return {Action::selection};
    return {hasPendingSuggestions ? Action::thisClip : Action::none};
}

} // namespace quillon::core
