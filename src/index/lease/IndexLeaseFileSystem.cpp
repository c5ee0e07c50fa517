#include "index/lease/IndexLeaseFileSystem.h"

#include "core/platform/FileIO.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::index {

std::optional<IndexLeaseSnapshot> DiskIndexLeaseFileSystem::readLock(const std::filesystem::path& url) {
    const auto bytes = core::readFileIfExists(url); // throws for anything but a missing file
    if (!bytes) return std::nullopt;
    IndexLeaseSnapshot snapshot;
    struct stat st {};
    if (::stat(url.c_str(), &st) == 0) {
        const auto since =
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        snapshot.modificationDate = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
    }
    snapshot.payload = IndexLeaseLockPayload::decode(*bytes);
    return snapshot;
}

void DiskIndexLeaseFileSystem::writeLock(std::string_view bytes, const std::filesystem::path& url) {
    core::atomicWriteFile(url, bytes);
}

void DiskIndexLeaseFileSystem::removeLock(const std::filesystem::path& url) {
    if (::unlink(url.c_str()) != 0 && errno != ENOENT) throw core::FileError::failed("remove", url, errno);
}

} // namespace quillon::index
