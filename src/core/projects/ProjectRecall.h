#pragma once

#include "core/projects/ProjectMember.h"
#include "core/platform/VolumeLocator.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::core {

// Which folders to load so that a project's members can be found. A volume is any mounted file system
// other than the start-up disk and memory or kernel file systems, or a removable-media folder whose drive
// is away (as VolumeLocator says); "/" and the folders that hold volumes (such as /media/USER) are never
// loaded whole.
struct ProjectRecall {
    // The most member folders rootsToLoad adds besides the origin.
    static constexpr std::size_t maxParentRoots = 12;

    struct VolumeGroup {
        std::optional<std::filesystem::path> volume; // absent: the start-up disk, or no path known
        std::vector<ProjectMember> members;
        bool operator==(const VolumeGroup&) const = default;
    };

    // The root of the volume the path lies on; nothing on the start-up disk.
    static std::optional<std::filesystem::path> volumeRoot(std::string_view path,
                                                           VolumeLocator& volumes = VolumeLocator::shared());
    // The folder equals, lies inside or contains one of the folders.
    static bool isCovered(const std::filesystem::path& folder,
                          const std::vector<std::filesystem::path>& folders);
    // The origin (unless covered by `loaded`), then at most 12 member folders in member order: never "/",
    // a folder of volumes or a whole volume, never one covered by `loaded` or by a folder chosen before.
    static std::vector<std::filesystem::path> rootsToLoad(const std::vector<ProjectMember>& members,
                                                          const std::optional<std::filesystem::path>& origin,
                                                          const std::vector<std::filesystem::path>& loaded,
                                                          VolumeLocator& volumes = VolumeLocator::shared());
    // Live members grouped by the volume of their path hint, groups in order of their first member; a
    // member without a path joins the group without volume only when it has a content key.
    static std::vector<VolumeGroup> groupUnresolvedByVolume(const std::vector<ProjectMember>& members,
                                                            VolumeLocator& volumes = VolumeLocator::shared());
    // False for "/", a folder of volumes and a whole volume: opening the project would load a disk.
    static bool isSafeOriginShape(const std::filesystem::path& folder,
                                  VolumeLocator& volumes = VolumeLocator::shared());
    // Of the member folders rootsToLoad would choose, the one holding the most members directly (the
    // earlier on a tie); nothing when it chooses none.
    static std::optional<std::filesystem::path>
    clampedOrigin(const std::vector<ProjectMember>& members,
                  VolumeLocator& volumes = VolumeLocator::shared());
};

} // namespace quillon::core
