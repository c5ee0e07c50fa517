#pragma once

#include <cstdint>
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
    // Task side.
    void computeContentKeysAndRehome(std::int64_t generation, std::stop_token stop);
    // Task side: the key and path maps of the open clips, from the primary index.
    void rebuildProjectResolutionMaps();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
