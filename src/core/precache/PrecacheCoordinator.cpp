#include "core/precache/PrecacheCoordinator.h"

#include <algorithm>

namespace quillon::core {

PrecacheCoordinator::BatchTally
PrecacheCoordinator::submitBatch(const std::vector<PrecacheSubmission>& submissions,
                                 std::uint64_t generation) {
    BatchTally tally;
    std::lock_guard lock(mutex_);
    for (const auto& submission : submissions) {
        const bool queued = std::any_of(queue_.begin(), queue_.end(), [&](const Queued& entry) {
            return entry.submission.url == submission.url && entry.submission.kind == submission.kind;
        });
        if (queued) continue;
        queue_.push_back({submission, generation});
        ++tally.newlyActionable;
    }
    return tally;
}

std::vector<PrecacheCoordinator::Queued> PrecacheCoordinator::queued() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

std::uint64_t PrecacheCoordinator::generationToken(std::int64_t loadGeneration,
                                                   std::int64_t precacheGeneration) {
    return static_cast<std::uint64_t>(loadGeneration) * 1048573u +
           static_cast<std::uint64_t>(precacheGeneration);
}

} // namespace quillon::core
