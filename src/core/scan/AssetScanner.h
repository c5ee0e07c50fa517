#pragma once

#include "core/media/MediaAsset.h"
#include "core/scan/ScanOptions.h"
#include "core/scan/ScanResult.h"
#include "core/scan/ScanStream.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

namespace quillon::core {

// Turns a folder tree into media records. Symbolic links are never followed (only the root is resolved
// through them), hidden entries are those whose name begins with ".", and a folder that contains itself
// (through a mount) is read once. Each folder opens relative to the one it lies in, so neither depth
// nor path length is a limit. Any name that is valid UTF-8 makes a record, whatever characters it
// holds; one that is not cannot be a text id and is reported as an entry failure (its bytes shown as
// "\xHH") and passed over. No read problem stops a walk.
struct AssetScanner {
    using Clock = std::chrono::system_clock;

    // What a walk reads of one entry, without following a final symbolic link.
    struct ResourceValues {
        bool isRegularFile = false;
        bool isDirectory = false;
        bool isSymbolicLink = false;
        std::optional<std::int64_t> fileSize;
        std::optional<Clock::time_point> contentModificationDate;
        std::optional<Clock::time_point> creationDate; // where the file system keeps it
    };

    // Empty when the entry cannot be read.
    static std::optional<ResourceValues> resourceValues(const std::filesystem::path& path);

    // The one place a record is made from a file: none for sidecars and unknown kinds; size 0 and
    // modification time "now" when the values do not say.
    static std::optional<MediaAsset> makeAsset(const std::filesystem::path& url,
                                               const std::optional<ResourceValues>& values);

    // Walks the whole tree on the calling thread, folders in pre-order (a folder's entries follow it).
    static ScanResult scan(const std::filesystem::path& root, const ScanOptions& options);

    // Returns at once; `options.maxConcurrentDirectoryReads` workers read folders in parallel, and what
    // they have made reaches the stream at least every 20 ms, even while a folder is still being read.
    // The walk stops when `stop` fires or the stream is cancelled.
    static ScanStream scanStreaming(const std::filesystem::path& root, ScanOptions options,
                                    std::stop_token stop = {});
};

} // namespace quillon::core
