#pragma once

#include "core/concurrency/UserActivityGate.h"

#include <utility>

namespace quillon::core {

// Marks work the user is waiting for, so that background work steps aside while it runs.
struct UserActivity {
    // True on this thread while it runs an operation given to userInitiated(). The flag belongs to
    // the thread: work handed to other threads from inside does not carry it.
    static bool isUserInitiated();

    // Runs `op` on the calling thread, flagged as user-initiated and counted in
    // UserActivityGate::shared() for as long as it runs, even when it throws. Returns its result.
    template <class F> static decltype(auto) userInitiated(F&& op) {
        UserActivityGate::UserAction action;
        return std::forward<F>(op)();
    }
};

} // namespace quillon::core
