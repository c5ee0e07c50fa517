#pragma once

#include "core/precache/PrecacheSubmission.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// The pre-cache queue: work submitted ahead of need, each piece under the generation of the demand
// that asked for it. Thread-safe.
class PrecacheCoordinator {
public:
    struct Queued {
        PrecacheSubmission submission;
        std::uint64_t generation = 0;
        bool demoted = false; // queued for a generation that is no longer current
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

    // Makes `generation` the current one and demotes the queued work of every other generation;
    // returns how many entries this call demoted.
    std::int64_t demoteStale(std::uint64_t currentGeneration);
    std::optional<std::uint64_t> currentGeneration() const;

    // Derivatives known to exist for a file state, so that they are not made again.
    struct VerifiedKey {
        std::string path;
        PrecacheArtifactKind kind = PrecacheArtifactKind::thumbnail;
        PrecacheIdentity identity;
        bool operator==(const VerifiedKey&) const = default;
    };
    void markVerified(const std::vector<VerifiedKey>& keys);
    // Whether the derivative of that file and kind is known to exist for exactly that file state.
    bool isVerified(const std::string& path, PrecacheArtifactKind kind, const PrecacheIdentity& identity) const;

    // The generation token of a load's demand: loadGeneration × 1048573 + precacheGeneration, wrapping
    // in 64 bits.
    static std::uint64_t generationToken(std::int64_t loadGeneration, std::int64_t precacheGeneration);

private:
    mutable std::mutex mutex_;
    std::vector<Queued> queue_;
    std::optional<std::uint64_t> currentGeneration_;
    std::map<std::pair<std::string, PrecacheArtifactKind>, PrecacheIdentity> verified_;
};

} // namespace quillon::core
