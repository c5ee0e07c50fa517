#include "index/routing/IndexFirstPaint.h"

#include "core/concurrency/Deadline.h"
#include "index/db/Database.h"
#include "index/db/StandardizedPath.h"
#include "index/routing/IndexLocator.h"
#include "index/routing/IndexPlacementPolicy.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <set>
#include <system_error>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> candidates(const std::vector<fs::path>& roots,
                                 const std::optional<std::string>& fsTypeNameOfFirst, bool overriddenToShare,
                                 core::VolumeLocator* locator) {
    if (roots.empty()) return {};
    std::set<std::string> volumes;
    for (const auto& root : roots)
        volumes.insert(standardizedPath(IndexLocator::key(root, locator)));
    if (volumes.size() > 1) return {IndexLocator::multiRootCacheURL(roots)};

    const fs::path& first = roots.front();
    const fs::path canonical = IndexLocator::canonicalIndexURL(first, locator);
    const fs::path copy = IndexLocator::cacheURL(IndexLocator::key(first, locator));
    const auto fsType =
        fsTypeNameOfFirst ? fsTypeNameOfFirst : IndexPlacementPolicy::fsTypeName(first, locator);
    if (IndexPlacementPolicy::prefersBootCache(fsType) && !overriddenToShare) return {copy, canonical};
    return {canonical, copy};
}

// A read-only connection to an existing file; null when there is no file or it does not open.
std::shared_ptr<Database> openReadOnly(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return nullptr;
    try {
        return std::make_shared<Database>(file,
                                          Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

std::vector<fs::path>
IndexFirstPaint::snapshotIndexCandidates(const std::vector<fs::path>& roots,
                                         const std::optional<std::string>& fsTypeNameOfFirst,
                                         const core::UserDefaults& defaults, core::VolumeLocator* locator) {
    return candidates(roots, fsTypeNameOfFirst, IndexPlacementPolicy::overriddenToShare(defaults), locator);
}

std::optional<IndexFirstPaint::Snapshot>
IndexFirstPaint::readOnlyIndexSnapshot(const std::vector<fs::path>& roots, const core::UserDefaults& defaults,
                                       core::VolumeLocator* locator, Limits limits) {
    if (roots.empty()) return std::nullopt;
    const bool overridden = IndexPlacementPolicy::overriddenToShare(defaults);
    std::optional<std::vector<fs::path>> listed;
    try {
        listed = core::Deadline::bounded(limits.listingSeconds, [roots, overridden, locator] {
            return candidates(roots, std::nullopt, overridden, locator);
        });
    } catch (const std::exception&) {
        listed.reset();
    }
    if (!listed) return std::nullopt;

    using Rows = std::optional<std::vector<DatabaseAssets::FetchedAsset>>;
    for (const auto& file : *listed) {
        // An open that lands after its limit is dropped where it lands, which closes it.
        std::optional<std::shared_ptr<Database>> opened;
        try {
            opened = core::Deadline::bounded(limits.openSeconds, [file] { return openReadOnly(file); });
        } catch (const std::exception&) {
            opened.reset();
        }
        if (!opened || !*opened) continue;
        std::shared_ptr<Database> database = std::move(*opened);

        // None only when the limit passed; a failed fetch counts as no rows.
        const Rows rows = core::DeadlineRace::run<Rows>(
            limits.fetchSeconds, std::nullopt,
            [database, roots, limit = limits.rowLimit](std::stop_token) -> Rows {
                try {
                    return DatabaseAssets(*database).fetchAssets(roots, limit);
                } catch (const std::exception&) {
                    return std::vector<DatabaseAssets::FetchedAsset>{};
                }
            });
        if (rows && !rows->empty()) {
            Snapshot snapshot;
            snapshot.assets.reserve(rows->size());
            for (const auto& row : *rows)
                snapshot.assets.push_back(row.asset);
            snapshot.database = std::move(database);
            return snapshot;
        }
        // A fetch still running holds the index until it returns, and closes it then; closing here
        // would wait for it.
        if (rows) database->close();
    }
    return std::nullopt;
}

} // namespace quillon::index
