#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace quillon::app {

class LibraryViewModel;

// Stores the content key of every open clip, moves metadata left under vanished ids onto the clips
// now present with the same key, and rebuilds the maps that resolve clips by key and path.
class LibraryViewModelContentKeys {
public:
    explicit LibraryViewModelContentKeys(LibraryViewModel& model) : model_(model) {}

    // Main thread: starts the pass as a task of the load `generation`.
    void startComputeContentKeysAndRehome(std::int64_t generation);
    // The start of the content-key lane a pass saw when it began; none when there was no lane.
    using LaneToken = std::optional<std::chrono::system_clock::time_point>;
    // Task side. Announces the snapshot as content-key lane work and reports progress to the lane while
    // the pass owns it; stops at a report step once the load is stale or the lane was replaced.
    void computeContentKeysAndRehome(std::int64_t generation, std::stop_token stop);
    // Any thread: whether the content-key lane still started at `token` (no lane and none match).
    bool contentKeyPassOwnsLane(const LaneToken& token) const;
    // Task side: the key and path maps of the open clips, from the primary index.
    void rebuildProjectResolutionMaps();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
