#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quillon::core {

class VolumeLocator;

// Which roots of a load answer at all, asked of all roots at once so that one stalled volume costs its
// probe's limit rather than hanging the caller.
struct RootReachability {
    using Probe = std::function<bool(const std::filesystem::path&)>;

    static constexpr double probeLimitSeconds = 4.0;

    // Runs `probe` on every root at once, each on a thread of its own, and returns the roots it answered
    // true for, in input order (a repeated root is probed and returned each time). Takes as long as the
    // slowest probe; a probe that throws counts as false.
    static std::vector<std::filesystem::path> reachableRootsConcurrently(
        const std::vector<std::filesystem::path>& roots, const Probe& probe);
    // True when the root's folder opens and its first entry is read within the probe limit; a late
    // answer is dropped.
    static bool probe(const std::filesystem::path& root);
    // The mount point of the volume holding `url`; nothing on the boot volume.
    static std::optional<std::filesystem::path> externalVolumeRoot(const std::filesystem::path& url);
    static std::optional<std::filesystem::path> externalVolumeRoot(const std::filesystem::path& url,
                                                                   VolumeLocator& volumes);
};

} // namespace quillon::core
