#pragma once

#include "core/media/MediaAsset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
class UserDefaults;
class VolumeLocator;
} // namespace quillon::core

namespace quillon::index {

class Database;

// The clips of a set of roots read from whatever index file already exists for them, read-only and
// under time limits, so the grid can be painted before the index is opened under its lease. Blocking:
// call from a worker thread. Nothing here logs or reports; every miss leads to the next candidate.
class IndexFirstPaint {
public:
    // The clips as stored (in the order read) and the read-only index they came from, still open;
    // the caller owns it and closes it.
    struct Snapshot {
        std::vector<core::MediaAsset> assets;
        std::shared_ptr<Database> database;
    };
    struct Limits {
        double listingSeconds = 1.5;
        double openSeconds = 1.5;      // existence test and open, per candidate
        double fetchSeconds = 2.0;     // per candidate
        std::int64_t rowLimit = 50000; // per root prefix
    };

    // The index files that may hold the roots' clips, best first. Roots on one volume: its canonical
    // index and its boot-disk copy, the copy first when the first root's file system prefers the boot
    // disk (its type looked up when not given) and placement is not overridden to the share. Roots on
    // several volumes: their multi-root copy.
    static std::vector<std::filesystem::path>
    snapshotIndexCandidates(const std::vector<std::filesystem::path>& roots,
                            const std::optional<std::string>& fsTypeNameOfFirst,
                            const core::UserDefaults& defaults, core::VolumeLocator* locator = nullptr);

    // The first candidate that yields at least one row under the roots; none when no candidate does in
    // time. A candidate that yields nothing is closed before the next is tried; one whose open or fetch
    // finishes past its limit is closed when it does.
    static std::optional<Snapshot> readOnlyIndexSnapshot(const std::vector<std::filesystem::path>& roots,
                                                         const core::UserDefaults& defaults,
                                                         core::VolumeLocator* locator, Limits limits);
    static std::optional<Snapshot> readOnlyIndexSnapshot(const std::vector<std::filesystem::path>& roots,
                                                         const core::UserDefaults& defaults,
                                                         core::VolumeLocator* locator = nullptr) {
        return readOnlyIndexSnapshot(roots, defaults, locator, Limits{});
    }
};

} // namespace quillon::index
