#pragma once

#include <array>
#include <cstdint>

namespace quillon::core {

// The one confirm-all-suggestions control the logging form shows: none, the clip's, or the selection's.
struct ConfirmAllAffordance {
    enum class Action { none, thisClip, selection };
    static constexpr std::array<Action, 3> allActions{Action::none, Action::thisClip, Action::selection};

    Action action = Action::none;

    bool operator==(const ConfirmAllAffordance&) const = default;

    // A form addressing two or more clips confirms the selection; otherwise the clip's control shows
    // while it has pending suggestions.
    static ConfirmAllAffordance resolve(std::int64_t batchCount, bool hasPendingSuggestions);

    bool showsSelectionConfirm() const { return action == Action::selection; }
    bool showsClipConfirm() const { return action == Action::thisClip; }
    int visibleControlCount() const { return action == Action::none ? 0 : 1; }
};

} // namespace quillon::core
