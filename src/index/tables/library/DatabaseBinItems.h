#pragma once

#include "core/common/AssetID.h"
#include "core/recyclebin/BinFileOutcome.h"
#include "core/recyclebin/BinItem.h"
#include "core/recyclebin/BinReferenceReport.h"
#include "index/db/Database.h"
#include "sidecar/format/BinState.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {

// Recycle-bin items (`bin_items`): the bin registry's rows and each clip's bin state in its index.
class DatabaseBinItems {
public:
    explicit DatabaseBinItems(Database& database) : database_(database) {}

    struct BinItemRow {
        std::string originalPath;
        std::optional<std::string> contentKey;
        std::optional<std::int64_t> sizeBytes;
        std::optional<double> mtime;
        std::string filename;
        std::string tier;
        std::optional<std::string> stagedPath;
        double binnedAt = 0;
        std::optional<double> purgedAt;
        std::optional<std::string> reason;
        std::string device;
        std::optional<std::string> note;
        std::optional<std::string> volumeRoot;
        std::optional<double> restoredAt;
        // An unknown tier text reads as binned.
        core::BinItem item() const;
        bool operator==(const BinItemRow&) const = default;
    };
    // Inserts or updates the row of the item's path and returns it as stored. A repeated bin keeps the
    // bin time; a later bin of a restored row makes it live again; an empty volume root keeps the stored
    // one. Throws when closed.
    BinItemRow upsertBinItem(const core::BinItem& item);
    // All in one transaction; the number written.
    std::int64_t upsertBinItems(const std::vector<core::BinItem>& items);
    std::optional<BinItemRow> binItemRow(const std::string& originalPath);
    // Records a file action's outcome on the row of its path (the index clock when `at` is none); none
    // when closed or without a row.
    std::optional<BinItemRow> applyBinOutcome(const core::BinFileOutcome& outcome, std::optional<double> at);
    // True when a row was deleted; a failed step answers false. Throws when closed.
    bool deleteBinItem(const std::string& originalPath);
    // Live rows of the given tiers, or every row for none or an empty list; newest bin first.
    std::vector<BinItemRow> binItems(const std::optional<std::vector<core::BinTier>>& tiers);
    std::set<std::string> binnedPaths();
    // The purged row of the content key with the latest purge time.
    std::optional<BinItemRow> purgeReceipt(const std::string& forContentKey);
    std::int64_t binItemCount();
    // Sets the restore tombstone unless the row is purged; true when a row changed, false for a failed
    // step or when closed.
    bool markBinItemRestored(const std::string& originalPath, double at);
    // The clip's bin state for its sidecar; none for no row or a purged row.
    std::optional<sidecar::BinState> binStateForSidecar(const core::AssetID& assetID);
    // What binning the clip would take out of the library. Never throws; a failed count reads as none.
    core::BinReferenceReport binReferenceReport(const core::AssetID& assetID,
                                                const std::vector<std::string>& projectNames);

    // Inside another operation's lock (the connection open). binStateForSidecar's read: a failed row
    // read throws.
    static std::optional<sidecar::BinState> sidecarBinState(Database::Access& access,
                                                            const core::AssetID& assetID);
    // Applies a sidecar's bin state when it is newer than the row's latest event (bin or restore);
    // inside the caller's transaction. Throws on any failed read or write.
    static void applyBinState(Database::Access& access, const core::AssetID& assetID,
                              const sidecar::BinState& bin);

private:
    Database& database_;
};

} // namespace quillon::index
