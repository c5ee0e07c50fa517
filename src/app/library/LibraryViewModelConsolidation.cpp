#include "app/library/LibraryViewModelConsolidation.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelIndexOpen.h"
#include "core/common/Log.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"
#include "core/scan/VolumeHealthTracker.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"
#include "index/tables/clips/DatabaseConsolidation.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace quillon::app {

namespace fs = std::filesystem;

std::vector<fs::path> LibraryViewModelConsolidation::cacheCopies() {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(index::IndexLocator::cacheDBDirectory(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".sqlite3") copies.push_back(it->path());
    }
    if (ec) return {};
    std::sort(copies.begin(), copies.end());
    return copies;
}

void LibraryViewModelConsolidation::consolidateVolumeMetadataIfNeeded(const std::shared_ptr<index::Database>& db,
                                                                      const std::vector<fs::path>& roots) {
    if (!db || roots.empty()) return;
    core::VolumeLocator* locator = model_.services().volumes;
    const auto volume = index::IndexLocator::volumeRoot(roots.front(), locator);
    if (!volume) return;
    for (const auto& root : roots)
        if (index::IndexLocator::volumeRoot(root, locator) != volume) return; // a load across volumes
    const std::string volumePath = index::standardizedPath(*volume);
    auto& defaults = model_.services().defaults;
    const auto copies = cacheCopies();

    // The boot disk and the internal mounts that count as it hold per-folder indexes below each root.
    auto& volumes = locator ? *locator : core::VolumeLocator::shared();
    if (core::VolumeHealthTracker::volumeRootPath(roots.front().string(), volumes) == "/") {
        for (const auto& root : roots) {
            const std::string rootPath = index::standardizedPath(root);
            const std::string key = kTreeKeyPrefix + rootPath;
            if (defaults.boolOr(key, false)) continue;
            const auto discovered = model_.indexOpen().discoverQuillIndexDBs(root, kDiscoveryLimit);
            auto sources = copies;
            if (discovered) sources.insert(sources.end(), discovered->begin(), discovered->end());
            if (!sources.empty()) {
                const auto merged = index::DatabaseConsolidation(*db).consolidateMetadata(sources, rootPath);
                if (merged.rows > 0)
                    core::log::info("Quillon: consolidated {} metadata rows from {} per-folder DBs into the unified "
                                    "boot index for {}",
                                    merged.rows, merged.sources, rootPath);
            }
            if (discovered) defaults.setBool(key, true); // a walk out of time tries again next open
        }
        return;
    }

    const std::string key = kVolumeKeyPrefix + volumePath;
    if (defaults.boolOr(key, false)) return;
    if (!copies.empty()) {
        const auto merged = index::DatabaseConsolidation(*db).consolidateMetadata(copies, volumePath);
        if (merged.rows > 0)
            core::log::info("Quillon: consolidated {} metadata rows from {} per-folder index DBs into {}", merged.rows,
                            merged.sources, volumePath);
    }
    defaults.setBool(key, true);
}

} // namespace quillon::app
