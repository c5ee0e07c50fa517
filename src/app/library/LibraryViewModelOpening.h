#pragma once

#include "app/library/LibraryLoad.h"
#include "app/library/LibraryTasks.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Opening a set of folders or volumes: the one road by which the library window shows roots. Probes
// them, paints the grid from the index at once, opens the index, streams the scan into the grid,
// publishes the index and starts the background passes, while the load is current.
class LibraryViewModelOpening {
public:
    explicit LibraryViewModelOpening(LibraryViewModel& model) : model_(model) {}

    // Main thread. Starts a new load generation and wipes the previous load at once; the rest runs as
    // a task (the handle finishes when the load settled or stopped). Never throws.
    LibraryTasks::Handle loadRoots(const std::vector<std::filesystem::path>& roots,
                                   const std::optional<std::string>& keepProjectActive = std::nullopt);

    // The label of a load: the root's last path component, or the number of roots + " folders".
    static std::string loadLabel(const std::vector<std::filesystem::path>& uniqueRoots);
    // The roots without repeats of one standardized path, first occurrence kept, order kept.
    static std::vector<std::filesystem::path> uniqueRoots(const std::vector<std::filesystem::path>& roots);

private:
    void resetForLoad(const std::vector<std::filesystem::path>& roots, const std::optional<std::string>& keepProjectActive);
    void runLoad(LibraryLoad& load, std::stop_token stop);
    // Main thread: the load failed; clears the grid and index when it is current.
    void failLoad(std::int64_t generation, const std::string& message);

    LibraryViewModel& model_;
};

} // namespace quillon::app
