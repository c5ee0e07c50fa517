#include "core/concurrency/UserActivity.h"

#include "core/concurrency/UserActivityGate.h"

namespace quillon::core {
namespace {

thread_local bool userInitiatedHere = false;

} // namespace

bool UserActivity::isUserInitiated() {
    return userInitiatedHere;
}

UserActivity::Scope::Scope() : previous_(userInitiatedHere) {
    UserActivityGate::shared().begin();
    userInitiatedHere = true;
}

UserActivity::Scope::~Scope() {
    userInitiatedHere = previous_;
    UserActivityGate::shared().end();
}

} // namespace quillon::core
