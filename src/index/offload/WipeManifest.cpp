#include "index/offload/WipeManifest.h"

#include "core/concurrency/Deadline.h"
#include "core/platform/VolumeLocator.h"

#include <sys/stat.h>

#include <set>

namespace quillon::index {
namespace {

bool takesPart(const IngestManifestRow& row) {
    return row.fullHash && !row.fullHash->empty() && row.destinationPath;
}

} // namespace

WipeManifest::FileManager WipeManifest::systemFileManager() {
    return systemFileManager(core::VolumeLocator::shared());
}

WipeManifest::FileManager WipeManifest::systemFileManager(core::VolumeLocator& locator) {
    return [&locator](const std::filesystem::path& path) -> std::optional<ResourceValues> {
        // A copy on a share that stopped answering must not hold the verdict up for ever.
        auto status = core::Deadline::bounded(
            kStatTimeoutSeconds, [path]() -> std::optional<struct stat> {
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0) return std::nullopt;
                return st;
            });
        if (!status || !*status) return std::nullopt;
        const struct stat& st = **status;

        ResourceValues values;
        if (S_ISREG(st.st_mode)) values.fileSize = static_cast<std::int64_t>(st.st_size);
        // Every mount of the file system that holds the file names the same volume: the first mount
        // point in byte order among them.
        const core::VolumeInfo* chosen = nullptr;
        const auto volumes = locator.volumes();
        for (const auto& v : volumes)
            if (v.deviceNumber == st.st_dev &&
                (!chosen || v.mountPoint.native() < chosen->mountPoint.native()))
                chosen = &v;
        if (chosen) {
            values.volumeURL = chosen->mountPoint;
            values.volumeUUID = chosen->uuid;
            return values;
        }
        if (auto v = locator.volumeFor(path); v && v->mounted) {
            values.volumeURL = v->mountPoint;
            values.volumeUUID = v->uuid;
        }
        return values;
    };
}

int WipeManifest::liveSecuringVolumeCount(const std::vector<IngestManifestRow>& rows,
                                          const FileManager& fileManager) {
    std::set<std::string> volumes;
    for (const auto& row : rows) {
        if (!takesPart(row)) continue;
        std::optional<ResourceValues> values;
        try {
            values = fileManager(std::filesystem::path(*row.destinationPath));
        } catch (const std::exception&) {
            continue; // unreadable: the copy secures nothing
        }
        if (!values || !values->fileSize || *values->fileSize != row.size) continue;
        const std::optional<std::string> mountRoot =
            values->volumeURL ? std::optional<std::string>(values->volumeURL->native()) : std::nullopt;
        if (auto id = volumeID(mountRoot, values->volumeUUID)) volumes.insert(std::move(*id));
    }
    return static_cast<int>(volumes.size());
}

std::optional<std::string> WipeManifest::volumeID(const std::optional<std::string>& mountRoot,
                                                  const std::optional<std::string>& uuid) {
    if (mountRoot && !mountRoot->empty()) return mountRoot;
    if (uuid && !uuid->empty()) return uuid;
    return std::nullopt;
}

std::vector<IngestManifestRow> WipeManifest::contentVerifiedRows(const std::vector<IngestManifestRow>& rows,
                                                                 const Rehash& rehash) {
    std::vector<IngestManifestRow> out;
    for (const auto& row : rows) {
        if (!takesPart(row)) continue;
        std::optional<std::string> hash;
        try {
            hash = rehash(row);
        } catch (const std::exception&) {
            continue; // a copy that cannot be re-read is not verified
        }
        if (hash && *hash == *row.fullHash) out.push_back(row);
    }
    return out;
}

} // namespace quillon::index
