#include "core/concurrency/MainThread.h"

#include <memory>
#include <mutex>

namespace quillon::core {
namespace {
std::mutex posterMutex;
std::shared_ptr<const MainThreadPoster> installed;
} // namespace

void setMainThreadPoster(MainThreadPoster poster) {
    std::lock_guard lock(posterMutex);
    installed = poster ? std::make_shared<const MainThreadPoster>(std::move(poster)) : nullptr;
}

void postToMainThread(std::function<void()> work) {
    std::shared_ptr<const MainThreadPoster> poster;
    {
        std::lock_guard lock(posterMutex);
        poster = installed;
    }
    if (poster) (*poster)(std::move(work));
    else work();
}

void postIfCurrent(const Generation& generation, Generation::Token token, std::function<void()> apply) {
    postToMainThread([&generation, token, apply = std::move(apply)] {
        if (generation.isCurrent(token)) apply();
    });
}

} // namespace quillon::core
