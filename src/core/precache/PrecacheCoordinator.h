#pragma once

#include "core/precache/PrecacheSubmission.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace quillon::core {

// The pre-cache queue: work submitted ahead of need, each piece under the generation of the demand
// that asked for it. Thread-safe.
class PrecacheCoordinator {
public:
    struct Queued {
        PrecacheSubmission submission;
        std::uint64_t generation = 0;
        bool operator==(const Queued&) const = default;
    };
    struct BatchTally {
        std::int64_t newlyActionable = 0; // submissions queued by this batch
    };

    // Queues the batch under `generation`. A submission whose file and kind are already queued is
    // recognised and not queued again.
    BatchTally submitBatch(const std::vector<PrecacheSubmission>& submissions, std::uint64_t generation);
    // The queued work, in submission order.
    std::vector<Queued> queued() const;

    // The generation token of a load's demand: loadGeneration × 1048573 + precacheGeneration, wrapping
    // in 64 bits.
    static std::uint64_t generationToken(std::int64_t loadGeneration, std::int64_t precacheGeneration);

private:
    mutable std::mutex mutex_;
    std::vector<Queued> queue_;
};

} // namespace quillon::core
