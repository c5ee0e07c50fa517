#pragma once

#include "index/sync/ContentKeyPassOutcome.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillon::core {
class MediaAsset;
}

namespace quillon::index {

class Database;

// Stores the content key (begin-middle-end fingerprint identity key) of every clip of a snapshot,
// reusing the key cached for an unchanged (path, size, mtime) and caching each key it computes.
struct ContentKeyPass {
    // Fingerprint limit per file, in seconds.
    static constexpr double kFingerprintLimit = 3.0;
    // Clips per progress report; the stop check runs only at these steps.
    static constexpr std::int64_t kReportStep = 64;

    using IsCurrent = std::function<bool()>;
    using ReportDone = std::function<void(std::int64_t count)>;

    // Blocking: call it from a worker thread. `reportDone` must return at once. A file that cannot be
    // read or hashed in time has its stored key cleared and is not cached. Index write errors are
    // ignored clip by clip.
    static ContentKeyPassOutcome runContentKeyPass(Database& db, const std::vector<core::MediaAsset>& snapshot,
                                                   const IsCurrent& isCurrent, const ReportDone& reportDone);
};

} // namespace quillon::index
