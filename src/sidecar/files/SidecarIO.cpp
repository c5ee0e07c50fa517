#include "sidecar/files/SidecarIO.h"

#include "core/scan/VolumeHealthTracker.h"

namespace quillon::sidecar {

std::string SidecarIO::volumeRoot(const std::filesystem::path& url) {
    return core::VolumeHealthTracker::volumeRootPath(url.native());
}

core::IOLanes& SidecarIO::shared() {
    static auto* lanes = new core::IOLanes(4, "sidecar-io", defaultOperationTimeout,
                                           defaultUnreachableCooldown, volumeRoot, failureWords);
    return *lanes;
}

} // namespace quillon::sidecar
