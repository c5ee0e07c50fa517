#pragma once

#include "core/recyclebin/BinPresence.h"
#include "core/recyclebin/BinTier.h"
#include "core/platform/VolumeLocator.h"

#include <filesystem>

namespace quillon::core {

// Probes of a binned file and its volume.
struct RecycleBinFileOps {
    // False only for a path on a removable-media volume that is not mounted now (from the mount table;
    // the drive itself is never touched).
    static bool volumeIsMounted(const std::filesystem::path& file,
                                VolumeLocator& volumes = VolumeLocator::shared());
    // The file's presence: purged at once for a purged entry; volumeOffline when its volume is not
    // mounted; otherwise whether it exists, asked on a thread of its own under `timeoutSeconds`, and
    // unknown when that does not answer in time (or the limit is not a positive number).
    static BinPresence boundedPresence(const std::filesystem::path& file, BinTier tier, double timeoutSeconds,
                                       VolumeLocator& volumes = VolumeLocator::shared());
};

} // namespace quillon::core
