#include "index/sync/SidecarWriteCAS.h"

#include "core/media/XXH3.h"

#include <fmt/format.h>

#include <mutex>
#include <utility>

namespace quillon::index::SidecarWriteCAS {

namespace {

std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

RaceWindowHook& hookSlot() {
    static RaceWindowHook hook;
    return hook;
}

} // namespace

std::string digest(const std::optional<std::string>& bytes) {
    if (!bytes) return "absent";
    return fmt::format("{:016x}", core::XXH3::hash64(std::string_view(*bytes)));
}

void setRaceWindowHookForTesting(RaceWindowHook hook) {
    std::lock_guard guard(hookLock());
    hookSlot() = std::move(hook);
}

RaceWindowHook raceWindowHookForTesting() {
    std::lock_guard guard(hookLock());
    return hookSlot();
}

} // namespace quillon::index::SidecarWriteCAS
