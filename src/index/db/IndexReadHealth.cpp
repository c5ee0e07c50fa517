#include "index/db/IndexReadHealth.h"

#include "core/concurrency/CancellationError.h"
#include "core/common/Log.h"

namespace quillon::index {

IndexReadHealth& IndexReadHealth::shared() {
    static IndexReadHealth instance;
    return instance;
}

void IndexReadHealth::record(std::string_view site, std::string_view message) {
    IndexReadFailure entry{std::string(site), std::string(message), std::chrono::system_clock::now()};
    {
        std::lock_guard guard(lock_);
        ++total_;
        ring_.push_back(entry);
        if (ring_.size() > kCapacity)
            ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(ring_.size() - kCapacity));
    }
    core::log::warning("[IndexReadHealth] degraded read at {}: {}", entry.site, entry.message);
}

std::vector<IndexReadFailure> IndexReadHealth::recentFailures() const {
    std::lock_guard guard(lock_);
    return ring_;
}

std::int64_t IndexReadHealth::totalCount() const {
    std::lock_guard guard(lock_);
    return total_;
}

void IndexReadHealth::resetForTesting() {
    std::lock_guard guard(lock_);
    ring_.clear();
    total_ = 0;
}

bool IndexReadHealth::isCancellation(const std::exception& error) {
    return dynamic_cast<const core::CancellationError*>(&error) != nullptr;
}

} // namespace quillon::index
