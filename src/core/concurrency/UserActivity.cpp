#include "core/concurrency/UserActivity.h"

namespace quillon::core {

bool UserActivity::isUserInitiated() {
    return UserActivityGate::isUserActionThread();
}

} // namespace quillon::core
