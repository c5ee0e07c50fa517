#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_set>

namespace quillon::app {

class LibraryViewModel;

// Reads the sidecars the walk saw beside the media back into the index, keeping the grid's decorations
// in step with what was absorbed.
class LibraryViewModelSidecarIngest {
public:
    explicit LibraryViewModelSidecarIngest(LibraryViewModel& model) : model_(model) {}

    // Main thread: starts the pass as a task of the load `generation`.
    void startIngestSidecarsOnScan(std::int64_t generation, std::unordered_set<std::string> presentSidecarPaths);
    // Task side: the pass itself; ends silently once a newer load started.
    void ingestSidecarsOnScan(std::int64_t generation, const std::unordered_set<std::string>& presentSidecarPaths,
                              std::stop_token stop);

    // Decorations are re-read after this many absorbed sidecars.
    static constexpr std::int64_t refreshEvery = 64;
    // Clips offered to the index in one transaction.
    static constexpr std::size_t chunkSize = 256;

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
