#pragma once

#include "index/lease/IndexLeaseLockPayload.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillon::index {

// What one read of the lock file found.
struct IndexLeaseSnapshot {
    std::optional<IndexLeaseLockPayload> payload; // none: the content does not decode
    std::optional<std::chrono::system_clock::time_point> modificationDate; // none: attributes unreadable
    bool operator==(const IndexLeaseSnapshot&) const = default;
};

// The lease's only access to files.
class IndexLeaseFileSystem {
public:
    virtual ~IndexLeaseFileSystem() = default;
    // None when there is no file; throws on any other failure.
    virtual std::optional<IndexLeaseSnapshot> readLock(const std::filesystem::path& url) = 0;
    // Replaces the whole content; throws on failure.
    virtual void writeLock(std::string_view bytes, const std::filesystem::path& url) = 0;
    // Deletes the file; a missing file is no error.
    virtual void removeLock(const std::filesystem::path& url) = 0;
};

// The local file system: atomic writes, ENOENT counted as a missing file.
class DiskIndexLeaseFileSystem final : public IndexLeaseFileSystem {
public:
    std::optional<IndexLeaseSnapshot> readLock(const std::filesystem::path& url) override;
    void writeLock(std::string_view bytes, const std::filesystem::path& url) override;
    void removeLock(const std::filesystem::path& url) override;
};

} // namespace quillon::index
