// Recycle-bin items (`bin_items`): the bin registry's rows and each clip's bin state in its index.
#include "index/tables/library/DatabaseBinItems.h"

#include "index/db/Transaction.h"

#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

constexpr std::string_view kSelectRow = "SELECT original_path, content_key, size_bytes, mtime, filename, "
                                        "tier, staged_path, binned_at, purged_at, "
                                        "reason, device, note, volume_root, restored_at FROM bin_items";

// A restored row (a tombstone) binned again later becomes live with the new bin time; otherwise the bin
// time and the tombstone stay, so a repeated bin never resets an item's age.
constexpr std::string_view kUpsertSQL =
    "INSERT INTO bin_items (original_path, content_key, size_bytes, mtime, filename, tier, staged_path, "
    "binned_at, purged_at, reason, device, note, volume_root) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(original_path) DO UPDATE SET content_key = excluded.content_key, "
    "size_bytes = excluded.size_bytes, mtime = excluded.mtime, filename = excluded.filename, "
    "tier = excluded.tier, staged_path = excluded.staged_path, purged_at = excluded.purged_at, "
    "reason = excluded.reason, device = excluded.device, note = excluded.note, "
    "volume_root = CASE WHEN excluded.volume_root = '' THEN bin_items.volume_root "
    "ELSE excluded.volume_root END, "
    "binned_at = CASE WHEN bin_items.restored_at IS NOT NULL AND bin_items.restored_at >= "
    "bin_items.binned_at "
    "AND excluded.binned_at > bin_items.binned_at THEN excluded.binned_at ELSE bin_items.binned_at END, "
    "restored_at = CASE WHEN bin_items.restored_at IS NOT NULL AND bin_items.restored_at >= "
    "bin_items.binned_at "
    "AND excluded.binned_at > bin_items.binned_at THEN NULL ELSE bin_items.restored_at END";

constexpr std::string_view kLiveCondition = "(restored_at IS NULL OR restored_at < binned_at)";

std::optional<DatabaseBinItems::BinItemRow> rowFrom(const Statement& row) {
    if (row.isNull(0)) return std::nullopt;
    DatabaseBinItems::BinItemRow out;
    out.originalPath = row.text(0);
    out.contentKey = row.optionalText(1);
    out.sizeBytes = row.optionalInt64(2);
    out.mtime = row.optionalReal(3);
    out.filename = row.text(4);
    out.tier = row.isNull(5) ? std::string("binned") : row.text(5);
    out.stagedPath = row.optionalText(6);
    out.binnedAt = row.optionalReal(7).value_or(0);
    out.purgedAt = row.optionalReal(8);
    out.reason = row.optionalText(9);
    out.device = row.text(10);
    out.note = row.optionalText(11);
    out.volumeRoot = row.optionalText(12);
    if (out.volumeRoot && out.volumeRoot->empty()) out.volumeRoot.reset();
    out.restoredAt = row.optionalReal(13);
    return out;
}

core::BinTier tierFromText(std::string_view text) {
    return core::binTierFromString(text).value_or(core::BinTier::binned);
}

using BinItemRow = DatabaseBinItems::BinItemRow;

// The row of one path; none when there is no row. A failed prepare or step throws, so a write that
// depends on the answer never runs on a guess.
std::optional<BinItemRow> binRow(Database::Access& access, const std::string& originalPath) {
    Statement statement = access.prepare(std::string(kSelectRow) + " WHERE original_path = ? LIMIT 1");
    statement.bindText(1, originalPath);
    if (!statement.step()) return std::nullopt;
    return rowFrom(statement);
}

BinItemRow upsertBinItemRow(Database::Access& access, const core::BinItem& item) {
    {
        Statement statement = access.prepare(kUpsertSQL);
        statement.bindText(1, item.identity.path);
        statement.bindOptionalText(2, item.identity.contentKey);
        if (item.identity.sizeBytes)
            statement.bindInt64(3, *item.identity.sizeBytes);
        else
            statement.bindNull(3);
        statement.bindOptionalDouble(4, item.identity.mtime);
        statement.bindText(5, item.identity.filename);
        statement.bindText(6, core::toString(item.tier));
        statement.bindOptionalText(7, item.stagedPath);
        statement.bindDouble(8, item.binnedAt);
        statement.bindOptionalDouble(9, item.purgedAt);
        statement.bindOptionalText(10, item.reason);
        statement.bindText(11, item.device);
        statement.bindOptionalText(12, item.note);
        statement.bindText(13, item.volumeRoot.value_or(std::string()));
        statement.stepDone();
    }
    auto row = binRow(access, item.identity.path);
    if (!row) throw DatabaseError::noDataForRow();
    return std::move(*row);
}

// Throws when the statement fails.
bool markRestored(Database::Access& access, const std::string& originalPath, double at) {
    Statement statement =
        access.prepare("UPDATE bin_items SET restored_at = ? WHERE original_path = ? AND tier != 'purged'");
    statement.bindDouble(1, at);
    statement.bindText(2, originalPath);
    statement.stepDone();
    return sqlite3_changes(access.connection("markBinItemRestored")) > 0;
}

std::vector<BinItemRow> liveRows(Database::Access& access, const std::vector<core::BinTier>& tiers) {
    std::string sql(kSelectRow);
    if (!tiers.empty()) {
        sql += " WHERE tier IN (";
        for (std::size_t i = 0; i < tiers.size(); ++i)
            sql += i == 0 ? "?" : ", ?";
        sql += ") AND ";
        sql += kLiveCondition;
    }
    sql += " ORDER BY binned_at DESC, original_path ASC";
    Statement statement = access.prepare(sql);
    for (std::size_t i = 0; i < tiers.size(); ++i)
        statement.bindText(static_cast<int>(i + 1), core::toString(tiers[i]));
    std::vector<BinItemRow> out;
    while (statement.step())
        if (auto row = rowFrom(statement)) out.push_back(std::move(*row));
    return out;
}

} // namespace

core::BinItem DatabaseBinItems::BinItemRow::item() const {
    return core::BinItem{core::BinIdentity(originalPath, contentKey, sizeBytes, mtime, filename),
                         tierFromText(tier),
                         binnedAt,
                         reason,
                         device,
                         stagedPath,
                         purgedAt,
                         note,
                         volumeRoot,
                         restoredAt};
}

DatabaseBinItems::BinItemRow DatabaseBinItems::upsertBinItem(const core::BinItem& item) {
    Database::Access access(database_);
    access.connection("upsertBinItem");
    return upsertBinItemRow(access, item);
}

std::int64_t DatabaseBinItems::upsertBinItems(const std::vector<core::BinItem>& items) {
    Database::Access access(database_);
    if (items.empty()) return 0;
    sqlite3* db = access.connection("BEGIN");
    Transaction transaction(db);
    for (const auto& item : items)
        upsertBinItemRow(access, item);
    transaction.commit();
    return static_cast<std::int64_t>(items.size());
}

std::optional<DatabaseBinItems::BinItemRow> DatabaseBinItems::binItemRow(const std::string& originalPath) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return binRow(access, originalPath);
}

std::optional<DatabaseBinItems::BinItemRow>
DatabaseBinItems::applyBinOutcome(const core::BinFileOutcome& outcome, std::optional<double> at) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    sqlite3* db = access.connection("applyBinOutcome");
    const auto row = binRow(access, outcome.identity.path);
    if (!row) return std::nullopt;
    core::BinItem item = row->item();
    const double actionTime = at ? *at : database_.nowSeconds();

    if (!outcome.succeeded) {
        if (outcome.error)
            item.note = outcome.error;
        else if (outcome.blocked)
            item.note = outcome.blocked->message(item.identity.path, outcome.destination);
        else if (outcome.note)
            item.note = outcome.note;
        else
            item.note = "Failed for an unreported reason";
        return upsertBinItemRow(access, item);
    }

    switch (outcome.action) {
    case core::BinFileAction::stage:
        item.tier = core::BinTier::staged;
        item.stagedPath = outcome.resultingPath;
        break;
    case core::BinFileAction::purge:
        item.tier = core::BinTier::purged;
        item.purgedAt = actionTime;
        item.stagedPath.reset();
        break;
    case core::BinFileAction::restore:
        item.tier = core::BinTier::binned;
        item.stagedPath.reset();
        if (outcome.resultingPath && *outcome.resultingPath != item.identity.path) {
            // The file came back under another name: the row moves to that path. Both steps stand
            // together, so a failure leaves the old row in place.
            item.identity = core::BinIdentity(*outcome.resultingPath, item.identity.contentKey,
                                              item.identity.sizeBytes, item.identity.mtime, std::nullopt);
            item.note = "restored as " + item.identity.filename + " \xE2\x80\x94 the original name was taken";
            Transaction transaction(db);
            Statement remove = access.prepare("DELETE FROM bin_items WHERE original_path = ?");
            remove.bindText(1, row->originalPath);
            remove.stepDone();
            BinItemRow moved = upsertBinItemRow(access, item);
            transaction.commit();
            return moved;
        }
        break;
    }
    if (!outcome.residue.empty()) {
        std::string note = "cleanup incomplete \xE2\x80\x94 ";
        for (std::size_t i = 0; i < outcome.residue.size(); ++i)
            note += (i == 0 ? "" : "; ") + outcome.residue[i];
        item.note = std::move(note);
    } else {
        item.note = outcome.note;
    }
    return upsertBinItemRow(access, item);
}

bool DatabaseBinItems::deleteBinItem(const std::string& originalPath) {
    Database::Access access(database_);
    sqlite3* db = access.connection("deleteBinItem");
    Statement statement = access.prepare("DELETE FROM bin_items WHERE original_path = ?");
    statement.bindText(1, originalPath);
    try {
        statement.stepDone();
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::stepFailed) throw;
        return false;
    }
    return sqlite3_changes(db) > 0;
}

std::vector<DatabaseBinItems::BinItemRow>
DatabaseBinItems::binItems(const std::optional<std::vector<core::BinTier>>& tiers) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return liveRows(access, tiers.value_or(std::vector<core::BinTier>{}));
}

std::set<std::string> DatabaseBinItems::binnedPaths() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::set<std::string> out;
    for (auto& row : liveRows(access, {core::BinTier::binned, core::BinTier::staged}))
        out.insert(std::move(row.originalPath));
    return out;
}

std::optional<DatabaseBinItems::BinItemRow> DatabaseBinItems::purgeReceipt(const std::string& forContentKey) {
    Database::Access access(database_);
    if (!access.isOpen() || forContentKey.empty()) return std::nullopt;
    Statement statement =
        access.prepare(std::string(kSelectRow) +
                       " WHERE content_key = ? AND tier = 'purged' ORDER BY purged_at DESC LIMIT 1");
    statement.bindText(1, forContentKey);
    if (!statement.step()) return std::nullopt;
    return rowFrom(statement);
}

std::int64_t DatabaseBinItems::binItemCount() {
    Database::Access access(database_);
    return access.queryInt("SELECT COUNT(*) FROM bin_items").value_or(0);
}

bool DatabaseBinItems::markBinItemRestored(const std::string& originalPath, double at) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    try {
        return markRestored(access, originalPath, at);
    } catch (const DatabaseError& error) {
        if (error.kind() != DatabaseError::Kind::stepFailed) throw;
        return false;
    }
}

std::optional<sidecar::BinState> DatabaseBinItems::binStateForSidecar(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return sidecarBinState(access, assetID);
}

std::optional<sidecar::BinState> DatabaseBinItems::sidecarBinState(Database::Access& access,
                                                                   const core::AssetID& assetID) {
    const auto row = binRow(access, assetID.rawValue());
    if (!row || row->tier == core::toString(core::BinTier::purged)) return std::nullopt;
    const core::BinItem item = row->item();
    sidecar::BinState state;
    state.binned = item.isLive();
    state.tier = item.tier == core::BinTier::staged ? "staged" : "binned";
    state.stagedPath = row->stagedPath;
    state.reason = row->reason;
    state.device = row->device;
    state.updatedAt = core::unixTime(state.binned ? row->binnedAt : row->restoredAt.value_or(row->binnedAt));
    return state;
}

void DatabaseBinItems::applyBinState(Database::Access& access, const core::AssetID& assetID,
                                     const sidecar::BinState& bin) {
    const double at = core::unixSeconds(bin.updatedAt);
    const std::string& path = assetID.rawValue();
    const auto row = binRow(access, path);
    if (row) {
        if (row->tier == core::toString(core::BinTier::purged)) return;
        // The row's latest event is its restore when it is a tombstone, else its bin: an older sidecar
        // state must not undo either.
        const double latest = std::max(row->binnedAt, row->restoredAt.value_or(row->binnedAt));
        if (!(at > latest)) return;
    }
    if (bin.binned) {
        core::BinItem item;
        item.identity = row ? row->item().identity
                            : core::BinIdentity(path, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        item.tier = tierFromText(bin.tier);
        item.binnedAt = at;
        item.reason = bin.reason;
        // Stored as a hint only; nothing here acts on the path.
        item.stagedPath = bin.stagedPath;
        item.device = bin.device ? *bin.device : (row ? row->device : std::string());
        if (row) {
            item.note = row->note;
            item.volumeRoot = row->volumeRoot;
        }
        upsertBinItemRow(access, item);
    } else if (row) {
        markRestored(access, path, at);
    }
}

core::BinReferenceReport DatabaseBinItems::binReferenceReport(const core::AssetID& assetID,
                                                              const std::vector<std::string>& projectNames) {
    core::BinReferenceReport report;
    report.projectNames = projectNames;
    Database::Access access(database_);
    if (!access.isOpen()) return report;
    // One value of the clip's rows; none when the statement fails or gives no row or NULL.
    const auto value = [&](std::string_view sql) -> std::optional<std::int64_t> {
        try {
            Statement statement = access.prepare(sql);
            statement.bindText(1, assetID.rawValue());
            if (!statement.step()) return std::nullopt;
            return statement.optionalInt64(0);
        } catch (const DatabaseError&) {
            return std::nullopt;
        }
    };
    report.confirmedSubjects =
        value("SELECT COUNT(*) FROM subject_links WHERE asset_id = ? AND confirmed = 1").value_or(0);
    report.logFields =
        value("SELECT COUNT(*) FROM log_fields WHERE asset_id = ? AND deleted = 0").value_or(0);
    report.markers = value("SELECT COUNT(*) FROM markers WHERE asset_id = ? AND deleted = 0").value_or(0);
    report.tags = value("SELECT COUNT(*) FROM tags WHERE asset_id = ? AND source = 'user'").value_or(0);
    report.hasTranscript = value("SELECT COUNT(*) FROM transcripts WHERE asset_id = ?").value_or(0) > 0;
    report.hasNotes =
        value("SELECT COUNT(*) FROM assets WHERE id = ? AND notes IS NOT NULL AND notes != ''").value_or(0) >
        0;
    report.aiAnalyses = value("SELECT COUNT(*) FROM ai_reasoning WHERE asset_id = ?").value_or(0);
    report.rating = value("SELECT rating FROM assets WHERE id = ?");
    report.reviewFlag = value("SELECT review_flag FROM assets WHERE id = ?");
    report.sizeBytes = value("SELECT size FROM assets WHERE id = ?");
    return report;
}

} // namespace quillon::index
