#include "core/recyclebin/RecycleBinFileOps.h"

#include "core/concurrency/Deadline.h"
#include "core/recyclebin/RecycleBinPolicy.h"
#include "core/platform/StandardPath.h"

#include <cmath>
#include <system_error>

namespace quillon::core {

namespace fs = std::filesystem;

bool RecycleBinFileOps::volumeIsMounted(const fs::path& file, VolumeLocator& volumes) {
    const auto info = volumes.volumeFor(detail::standardizedFilePath(file.native()));
    return !info || info->mounted;
}

BinPresence RecycleBinFileOps::boundedPresence(const fs::path& file, BinTier tier, double timeoutSeconds,
                                               VolumeLocator& volumes) {
    if (tier == BinTier::purged) return BinPresence::purged;
    if (!(timeoutSeconds > 0) || std::isnan(timeoutSeconds)) return BinPresence::unknown;
    const fs::path path = detail::standardizedFilePath(file.native());
    // The mount table answers at once; only the existence check can hang on a dead drive or share.
    if (!volumeIsMounted(path, volumes)) return RecycleBinPolicy::presence(tier, false, std::nullopt);
    std::optional<bool> exists;
    try {
        // An error other than "no such file" (permission, I/O) answers nothing rather than "missing".
        exists = Deadline::bounded(timeoutSeconds, [path]() -> std::optional<bool> {
                     std::error_code ec;
                     const auto status = fs::status(path, ec);
                     if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
                         return std::nullopt;
                     return fs::exists(status);
                 }).value_or(std::nullopt);
    } catch (...) {
        exists.reset();
    }
    return RecycleBinPolicy::presence(tier, true, exists);
}

} // namespace quillon::core
