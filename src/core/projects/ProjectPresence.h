#pragma once

#include "core/recyclebin/BinPresence.h"
#include "core/platform/VolumeLocator.h"

#include <optional>
#include <string_view>

namespace quillon::core {

// The presence of one project member's file.
struct ProjectPresence {
    // volumeOffline when the volume is not mounted; unknown when the existence check did not answer.
    static BinPresence classify(bool volumeMounted, std::optional<bool> exists);
    // The presence of the file at `path`, waiting at most `timeoutSeconds`: unknown at once for an empty
    // path, and when the check does not answer in time.
    static BinPresence bounded(std::string_view path, double timeoutSeconds,
                               VolumeLocator& volumes = VolumeLocator::shared());
};

} // namespace quillon::core
