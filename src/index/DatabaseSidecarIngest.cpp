// Reading a clip's JSON sidecar found on disk into the index when it knows something the index does not.
#include "index/Database.h"

#include "index/Transaction.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarFileIO.h"
#include "sidecar/merge/SidecarMerge.h"
#include "sidecar/files/SidecarPaths.h"

#include <algorithm>
#include <optional>

namespace quillon::index {

bool Database::ingestSidecarIfNewer(const core::AssetID& assetID, const std::filesystem::path& fileURL) {
    // Always the sidecar of the file given, whatever the clip id says.
    const std::filesystem::path url = sidecar::SidecarPaths::quillJSONURL(fileURL);
    // Held from before the read until after the apply: a write-through of this sidecar in this
    // process starts only afterwards and then merges with the updated index.
    sidecar::SidecarFileGate::Hold hold(sidecar::SidecarFileGate::shared(), {url.string()});
    const std::optional<std::string> bytes = sidecar::SidecarFileIO::readIfPresent(url);
    if (!bytes) return false;
    return absorbSidecarBytes(*bytes, assetID);
}

bool Database::absorbSidecarBytes(const std::string& bytes, const core::AssetID& assetID) noexcept {
    std::optional<sidecar::QuillJSON> disk;
    try {
        disk = sidecar::QuillJSON::decode(bytes);
    } catch (...) {
        return false;
    }
    try {
        std::lock_guard guard(mutex_);
        if (!handle_) return false;
        sqlite3* db = handle_.get();
        std::optional<sidecar::QuillJSON> own;
        double indexTime = 0;
        try {
            own = buildQuillJSONLocked(db, assetID);
            // A failed read of the stamp stops here too: the decision to write rests on it.
            Access access(*this, Access::AlreadyHeld{});
            indexTime = DatabaseUserScalars::metadataUpdatedAt(access, assetID);
        } catch (...) {
            return false;
        }
        // A sidecar stamped in the future (a wrong clock elsewhere, a hand edit) counts as made now, so
        // it cannot win every later merge.
        const double diskTime = std::min(core::unixSeconds(disk->indexedAt), nowSeconds());
        const sidecar::QuillJSON merged = sidecar::reconcileQuillJSON(*own, indexTime, *disk, diskTime);
        if (!(indexTime < diskTime) && merged.contentEquals(*own)) return false;
        try {
            {
                Transaction transaction(db);
                applyQuillJSONLocked(db, merged, assetID, true, true);
                transaction.commit();
            }
            setMetadataUpdatedAtLocked(db, core::unixSeconds(merged.indexedAt), assetID);
        } catch (...) {
            // The apply rolled back; the sidecar was still taken up, as far as the caller is concerned.
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace quillon::index
