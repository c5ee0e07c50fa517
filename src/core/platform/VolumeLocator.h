#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// One volume as the mount table and libblkid describe it.
struct VolumeInfo {
    std::filesystem::path mountPoint; // for an offline removable path: its volume folder
    std::string fsType;               // "ext4", "exfat", "nfs4", "fuse.sshfs"; empty when offline
    std::string device;               // mount source ("/dev/sdb1", "server:/export")
    dev_t deviceNumber = 0;           // st_dev of the mount; 0 when offline
    std::optional<std::string> uuid;  // file-system UUID (libblkid), when it has one
    std::optional<std::string> label;
    bool mounted = true;
    bool isBoot = false;      // the file system that holds "/"
    bool isRemovable = false; // removable block device, or under a removable-media folder
    bool isNetwork = false;   // cifs, smb3, nfs, nfs4, 9p, ceph, davfs, fuse.sshfs, other remote fuse types
    std::string name() const; // label, else the mount point's last component
    // Stable identity: "uuid:<UUID>" when known, else "dev:<major>:<minor>", else "path:<mount point>".
    std::string identity() const;
    bool operator==(const VolumeInfo&) const = default;
};

// Answers which volume a path is on, from a cached snapshot of the mount table; it never touches the
// mount itself. The snapshot is re-read when the table changes (checked at most every pollInterval).
class VolumeLocator {
public:
    struct Options {
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        std::filesystem::path sysBlock = "/sys/class/block";
        std::chrono::milliseconds pollInterval{1000};
        // Folders whose children are removable volumes even when they are not mounted now.
        std::vector<std::filesystem::path> removableRoots = {"/media", "/run/media", "/mnt"};
        // The removable roots that hold one folder per user, so a volume folder is ROOT/USER/NAME.
        std::vector<std::filesystem::path> perUserRemovableRoots = {"/media", "/run/media"};
        // udev's by-uuid and by-label links.
        std::filesystem::path devDisk = "/dev/disk";
        // Read UUID and label from the device's superblock (when readable) and the libblkid cache.
        bool probeDevices = true;
    };

    VolumeLocator();
    explicit VolumeLocator(Options options);
    ~VolumeLocator();

    static VolumeLocator& shared();
    // Whether a mount table type name ("nfs4", "fuse.sshfs") is a file system on another machine.
    static bool isNetworkFileSystemType(std::string_view fsType);

    // The volume holding `path` (made absolute and lexically normal, never resolved on disk): the
    // longest mount point that contains it; a path under a removable-media folder that is not mounted
    // gets an offline volume rooted at that folder's volume directory. Empty only when the path is
    // relative and cannot be made absolute.
    std::optional<VolumeInfo> volumeFor(const std::filesystem::path& path);
    // Every mounted volume in the snapshot (pseudo file systems left out).
    std::vector<VolumeInfo> volumes();
    // True when two paths are on one volume (bind mounts of one file system count as one).
    bool sameVolume(const std::filesystem::path& a, const std::filesystem::path& b);
    // Re-reads the mount table now.
    void refresh();
    const std::filesystem::path& mountInfoPath() const { return options_.mountInfo; }

    // Told the mount points that left the table whenever a re-read replaces a readable snapshot, on the
    // thread that re-read it and without the locator's lock held.
    using UnmountObserver = std::function<void(const std::vector<std::filesystem::path>& mountPoints)>;
    std::uint64_t addUnmountObserver(UnmountObserver observer);
    void removeUnmountObserver(std::uint64_t token);

private:
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot();
    std::shared_ptr<const Snapshot> reload(std::shared_ptr<const Snapshot> base, std::uint64_t sequence);
    static std::vector<std::filesystem::path> removedMountPoints(const Snapshot& before, const Snapshot& after);
    void notifyUnmounted(const std::vector<std::filesystem::path>& mountPoints);
    Options options_;
    std::mutex mutex_;
    std::shared_ptr<const Snapshot> current_;
    std::chrono::steady_clock::time_point lastCheck_{};
    std::uint64_t readSequence_ = 0;
    std::mutex observersMutex_;
    std::map<std::uint64_t, std::shared_ptr<const UnmountObserver>> observers_;
    std::uint64_t nextObserver_ = 0;
};

} // namespace quillon::core
