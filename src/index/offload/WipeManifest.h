#pragma once

#include "index/offload/IngestManifestRow.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
class VolumeLocator;
}

namespace quillon::index {

// Judges the offload's verified copies against the drives as they are now: how many distinct volumes
// still hold a matching copy, and which copies still hash to the recorded value. A row takes part
// only with a non-empty full hash and a destination path.
struct WipeManifest {
    // What the file system says of one copy; a value is absent when it is not known (a file size
    // only for a regular file).
    struct ResourceValues {
        std::optional<std::int64_t> fileSize;
        std::optional<std::filesystem::path> volumeURL; // the volume's mount point
        std::optional<std::string> volumeUUID;
        bool operator==(const ResourceValues&) const = default;
    };
    // The values of a path, or none when they cannot be read.
    using FileManager = std::function<std::optional<ResourceValues>(const std::filesystem::path&)>;
    // The hash of a row's copy as read now, or none.
    using Rehash = std::function<std::optional<std::string>(const IngestManifestRow&)>;

    // Seconds the system file manager waits for one copy's file status (a hung share counts as
    // unreadable).
    static constexpr double kStatTimeoutSeconds = 5;

    // Reads the file status under a deadline. The volume is the file system holding the file,
    // named by one mount point whichever mount the path goes through, so a bind mount is not a
    // second volume. `locator` must outlive the returned function.
    static FileManager systemFileManager(core::VolumeLocator& locator);
    static FileManager systemFileManager();

    // Distinct volumes holding a live copy: a readable file of exactly the row's size. Never throws
    // (a failing read skips the row).
    static int liveSecuringVolumeCount(const std::vector<IngestManifestRow>& rows,
                                       const FileManager& fileManager);
    // The mount point when non-empty, else the UUID when non-empty, else none.
    static std::optional<std::string> volumeID(const std::optional<std::string>& mountRoot,
                                               const std::optional<std::string>& uuid);
    // The taking-part rows whose copy re-hashes to exactly the recorded text, in order; rows are
    // re-hashed one at a time, and a failed or absent hash drops the row. Never throws.
    static std::vector<IngestManifestRow> contentVerifiedRows(const std::vector<IngestManifestRow>& rows,
                                                              const Rehash& rehash);
};

} // namespace quillon::index
