#pragma once

#include <filesystem>

namespace quillon::app {

class LibraryViewModel;

// Closes the member index handles of a volume that is about to be unmounted, so an eject is not refused
// because the library holds files open on it. The desktop's volume monitor announces the unmount on the
// main thread; a volume that leaves the mount table without notice is drained by the routing's own watch.
class LibraryViewModelUnmount {
public:
    explicit LibraryViewModelUnmount(LibraryViewModel& model);
    ~LibraryViewModelUnmount();
    LibraryViewModelUnmount(const LibraryViewModelUnmount&) = delete;
    LibraryViewModelUnmount& operator=(const LibraryViewModelUnmount&) = delete;

    // Main thread: the volume mounted at `mountPoint` is about to go.
    void volumeWillUnmount(const std::filesystem::path& mountPoint);

private:
    LibraryViewModel& model_;
    void* monitor_ = nullptr; // GVolumeMonitor
    unsigned long preUnmountHandler_ = 0;
};

} // namespace quillon::app
