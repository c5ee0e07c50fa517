#pragma once

#include "core/scan/ScanReadFailure.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace quillon::core {

// How a folder walk runs. The callbacks may be called from several worker threads at once.
struct ScanOptions {
    using PresenceSink = std::function<void(const std::string& path)>;
    using FailureSink = std::function<void(const ScanReadFailure& failure)>;

    // The worker count the application's folder opening passes.
    static constexpr std::int64_t applicationDirectoryReads = 16;

    static std::unordered_set<std::string> defaultIgnoredDirectoryNames() {
        return {".quillon", ".git", "node_modules", ".DS_Store"};
    }

    // A worker count below 1 is stored as 1.
    ScanOptions(bool followSymlinks, bool includeHidden,
                std::unordered_set<std::string> ignoredDirectoryNames,
                std::int64_t maxConcurrentDirectoryReads, PresenceSink sidecarPresenceSink = {},
                FailureSink readFailureSink = {})
        : followSymlinks(followSymlinks), includeHidden(includeHidden),
          ignoredDirectoryNames(std::move(ignoredDirectoryNames)),
          sidecarPresenceSink(std::move(sidecarPresenceSink)), readFailureSink(std::move(readFailureSink)),
          maxConcurrentDirectoryReads(std::max<std::int64_t>(maxConcurrentDirectoryReads, 1)) {}
    ScanOptions(bool followSymlinks, bool includeHidden, std::int64_t maxConcurrentDirectoryReads,
                PresenceSink sidecarPresenceSink = {}, FailureSink readFailureSink = {})
        : ScanOptions(followSymlinks, includeHidden, defaultIgnoredDirectoryNames(),
                      maxConcurrentDirectoryReads, std::move(sidecarPresenceSink),
                      std::move(readFailureSink)) {}

    // Kept for callers; symbolic links are never followed by either walk.
    bool followSymlinks;
    // When false, entries whose name begins with "." are not listed.
    bool includeHidden;
    // Folders with one of these exact names are not entered.
    std::unordered_set<std::string> ignoredDirectoryNames;
    // Streaming walk only: the path of every regular file whose name ends in ".quill.json".
    PresenceSink sidecarPresenceSink;
    // Every read problem, in both walks.
    FailureSink readFailureSink;
    // Workers of the streaming walk. Assigned directly, 0 starts none (the stream ends at once);
    // a negative count is treated as 0.
    std::int64_t maxConcurrentDirectoryReads;
};

} // namespace quillon::core
