#include "core/precache/PrecacheCoordinator.h"

#include <algorithm>

namespace quillon::core {

std::optional<PrecacheArtifactKind> precacheArtifactKindFromString(std::string_view text) {
    using enum PrecacheArtifactKind;
    static constexpr std::pair<std::string_view, PrecacheArtifactKind> names[] = {
        {"thumbnail", thumbnail}, {"filmstrip", filmstrip},       {"waveform", waveform},
        {"metadata", metadata},   {"sortKeyProbe", sortKeyProbe}, {"surgePacket", surgePacket}};
    for (const auto& [name, kind] : names)
        if (name == text) return kind;
    return std::nullopt;
}

PrecacheCoordinator::BatchTally
PrecacheCoordinator::submitBatch(const std::vector<PrecacheSubmission>& submissions,
                                 std::uint64_t generation) {
    BatchTally tally;
    std::lock_guard lock(mutex_);
    for (const auto& submission : submissions) {
        const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Queued& entry) {
            return entry.submission.url == submission.url && entry.submission.kind == submission.kind;
        });
        if (queued != queue_.end()) {
            // Asked for again by the current demand: no longer stale.
            if (queued->demoted && currentGeneration_ == generation) {
                queued->generation = generation;
                queued->demoted = false;
            }
            continue;
        }
        queue_.push_back({submission, generation});
        ++tally.newlyActionable;
    }
    return tally;
}

std::vector<PrecacheCoordinator::Queued> PrecacheCoordinator::queued() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

std::int64_t PrecacheCoordinator::demoteStale(std::uint64_t currentGeneration) {
    std::lock_guard lock(mutex_);
    currentGeneration_ = currentGeneration;
    std::int64_t demoted = 0;
    for (auto& entry : queue_) {
        if (entry.demoted || entry.generation == currentGeneration) continue;
        entry.demoted = true;
        ++demoted;
    }
    return demoted;
}

std::optional<std::uint64_t> PrecacheCoordinator::currentGeneration() const {
    std::lock_guard lock(mutex_);
    return currentGeneration_;
}

void PrecacheCoordinator::markVerified(const std::vector<VerifiedKey>& keys) {
    std::lock_guard lock(mutex_);
    for (const auto& key : keys) verified_[{key.path, key.kind}] = key.identity;
}

bool PrecacheCoordinator::isVerified(const std::string& path, PrecacheArtifactKind kind,
                                     const PrecacheIdentity& identity) const {
    std::lock_guard lock(mutex_);
    const auto found = verified_.find({path, kind});
    return found != verified_.end() && found->second == identity;
}

std::uint64_t PrecacheCoordinator::generationToken(std::int64_t loadGeneration,
                                                   std::int64_t precacheGeneration) {
    return static_cast<std::uint64_t>(loadGeneration) * 1048573u +
           static_cast<std::uint64_t>(precacheGeneration);
}

} // namespace quillon::core
