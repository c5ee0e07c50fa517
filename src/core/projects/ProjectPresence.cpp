#include "core/projects/ProjectPresence.h"

#include "core/recyclebin/RecycleBinFileOps.h"

#include <string>

namespace quillon::core {

BinPresence ProjectPresence::classify(bool volumeMounted, std::optional<bool> exists) {
    if (!volumeMounted) return BinPresence::volumeOffline;
    if (!exists) return BinPresence::unknown;
    return *exists ? BinPresence::present : BinPresence::missing;
}

BinPresence ProjectPresence::bounded(std::string_view path, double timeoutSeconds, VolumeLocator& volumes) {
    if (path.empty()) return BinPresence::unknown;
    return RecycleBinFileOps::boundedPresence(std::filesystem::path(std::string(path)), BinTier::binned,
                                              timeoutSeconds, volumes);
}

} // namespace quillon::core
