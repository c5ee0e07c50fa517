#include "sidecar/files/SidecarIO.h"

#include "core/platform/VolumeLocator.h"

namespace quillon::sidecar {

std::string SidecarIO::volumeRoot(const std::filesystem::path& url) {
    if (auto volume = core::VolumeLocator::shared().volumeFor(url)) return volume->mountPoint.string();
    return "/";
}

core::IOLanes& SidecarIO::shared() {
    static auto* lanes = new core::IOLanes(4, "sidecar-io", defaultOperationTimeout,
                                           defaultUnreachableCooldown, volumeRoot, failureWords);
    return *lanes;
}

} // namespace quillon::sidecar
