// Rows of the `assets` table.
#include "index/tables/clips/DatabaseAssets.h"

#include "core/media/MediaKind.h"
#include "core/scan/ScanReconciler.h"
#include "core/time/UnixTime.h"
#include "index/db/Transaction.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::index {
namespace {

using Clock = std::chrono::system_clock;

constexpr std::string_view kUpsertSQL =
    "INSERT INTO assets (id, url, kind, size, created_at, modified_at, indexed_at) VALUES (?, ?, ?, ?, ?, ?, "
    "?) "
    "ON CONFLICT(id) DO UPDATE SET url = excluded.url, kind = excluded.kind, size = excluded.size, "
    "created_at = excluded.created_at, modified_at = excluded.modified_at, indexed_at = excluded.indexed_at";

constexpr std::string_view kRowColumns =
    "SELECT id, url, kind, size, created_at, modified_at, content_key FROM assets";

Clock::time_point date(double s) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)));
}

void bindAsset(Statement& statement, const core::MediaAsset& asset, double indexedAt) {
    statement.bindText(1, asset.id().rawValue());
    statement.bindText(2, asset.urlText());
    statement.bindText(3, core::toString(asset.kind()));
    statement.bindInt64(4, asset.size());
    statement.bindOptionalDouble(
        5, asset.createdAt() ? std::optional<double>(core::unixSeconds(*asset.createdAt())) : std::nullopt);
    statement.bindDouble(6, core::unixSeconds(asset.modifiedAt()));
    statement.bindDouble(7, indexedAt);
}

// Columns id, url, kind, size, created_at, modified_at [, content_key]; none for a row without an
// id, a URL or a kind.
std::optional<DatabaseAssets::FetchedAsset> assetRow(const Statement& row, bool withContentKey) {
    if (row.isNull(0) || row.isNull(1) || row.isNull(2)) return std::nullopt;
    const core::MediaKind kind = core::mediaKindFromString(row.text(2)).value_or(core::MediaKind::unknown);
    std::optional<Clock::time_point> created;
    if (!row.isNull(4)) created = date(row.real(4));
    core::MediaAsset asset(core::AssetID(row.text(0)), row.text(1), kind, row.int64(3),
                           created, date(row.real(5)));
    return DatabaseAssets::FetchedAsset{std::move(asset),
                                        withContentKey ? row.optionalText(6) : std::nullopt};
}

} // namespace

void DatabaseAssets::upsert(const core::MediaAsset& asset, Clock::time_point indexedAt) {
    Database::Access access(database_);
    access.connection("upsert");
    Statement statement = access.prepare(kUpsertSQL);
    bindAsset(statement, asset, core::unixSeconds(indexedAt));
    statement.stepDone();
    access.changed(TableGroup::clips, {asset.id()});
}

void DatabaseAssets::upsertBatch(const std::vector<core::MediaAsset>& assets, Clock::time_point indexedAt) {
    Database::Access access(database_);
    sqlite3* db = access.connection("upsertBatch");
    if (assets.empty()) return;
    Statement statement = access.prepare(kUpsertSQL);
    Transaction transaction(db);
    const double at = core::unixSeconds(indexedAt);
    // The ids are gathered only for a listener.
    const bool watched = access.watched();
    std::vector<core::AssetID> ids;
    if (watched) ids.reserve(assets.size());
    for (const auto& asset : assets) {
        bindAsset(statement, asset, at);
        statement.stepDone();
        statement.reset();
        if (watched) ids.push_back(asset.id());
    }
    transaction.commit();
    if (watched) access.changed(TableGroup::clips, std::move(ids));
}

std::optional<core::MediaAsset> DatabaseAssets::fetchAsset(const core::AssetID& id) {
    Database::Access access(database_);
    access.connection("fetchAsset");
    return fetchAsset(access, id);
}

std::optional<core::MediaAsset> DatabaseAssets::fetchAsset(Database::Access& access,
                                                           const core::AssetID& id) {
    Statement statement =
        access.prepare("SELECT id, url, kind, size, created_at, modified_at FROM assets WHERE id = ?");
    statement.bindText(1, id.rawValue());
    if (!statement.step()) return std::nullopt;
    auto row = assetRow(statement, false);
    if (!row) return std::nullopt;
    return std::move(row->asset);
}

void DatabaseAssets::updateAssetURL(Database::Access& access, const core::AssetID& assetID,
                                    const std::filesystem::path& url) {
    access.connection("updateAssetURL");
    Statement statement = access.prepare("UPDATE assets SET url = ? WHERE id = ?");
    statement.bindText(1, url.string());
    statement.bindText(2, assetID.rawValue());
    statement.stepDone();
}

std::vector<DatabaseAssets::FetchedAsset>
DatabaseAssets::fetchAssetsBulk(std::string_view column, const std::vector<std::string>& values) {
    Database::Access access(database_);
    access.connection("fetchAssetsBulk");
    std::vector<FetchedAsset> out;
    access.forEachIdChunk(std::string(kRowColumns) + " WHERE " + std::string(column) + " IN (", ")", {},
                          values, Database::kChunkSize, [&](Statement& statement) {
                       if (auto row = assetRow(statement, true)) out.push_back(std::move(*row));
                   });
    return out;
}

std::vector<DatabaseAssets::FetchedAsset> DatabaseAssets::fetchAssets(const std::vector<core::AssetID>& ids) {
    std::vector<std::string> values;
    values.reserve(ids.size());
    for (const auto& id : ids)
        values.push_back(id.rawValue());
    return fetchAssetsBulk("id", values);
}

std::vector<DatabaseAssets::FetchedAsset>
DatabaseAssets::fetchAssets(const std::vector<std::string>& contentKeys) {
    return fetchAssetsBulk("content_key", contentKeys);
}

std::vector<DatabaseAssets::FetchedAsset>
DatabaseAssets::fetchAssets(const std::vector<std::filesystem::path>& underRoots, std::int64_t limit) {
    Database::Access access(database_);
    access.connection("fetchAssets(underRoots:)");
    if (underRoots.empty() || limit <= 0) return {};
    std::vector<std::string> prefixes;
    for (const auto& root : underRoots)
        for (auto& prefix : core::ScanReconciler::rootPrefixCandidates(root))
            if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
                prefixes.push_back(std::move(prefix));

    // [lower, upper) holds exactly the ids that start with `lower`: "/" sorts just before "0".
    std::vector<std::pair<std::string, std::string>> ranges;
    for (const auto& prefix : prefixes) {
        std::string lower = prefix == "/" ? std::string("/") : prefix + "/";
        std::string upper = lower.substr(0, lower.size() - 1) + "0";
        ranges.emplace_back(std::move(lower), std::move(upper));
    }
    // The rows are counted on the key's index first, so the result is allocated once at its size.
    std::int64_t expected = 0;
    Statement count =
        access.prepare("SELECT count(*) FROM (SELECT 1 FROM assets WHERE id >= ? AND id < ? LIMIT ?)");
    for (const auto& [lower, upper] : ranges) {
        count.reset();
        count.bindText(1, lower);
        count.bindText(2, upper);
        count.bindInt64(3, limit);
        if (count.step()) expected += count.int64(0);
    }

    std::vector<FetchedAsset> out;
    out.reserve(static_cast<std::size_t>(expected));
    // One prefix's rows are distinct by key; only overlapping prefixes can repeat a row.
    const bool mayRepeat = prefixes.size() > 1;
    std::unordered_set<std::string> returned;
    Statement statement =
        access.prepare(std::string(kRowColumns) + " WHERE id >= ? AND id < ? ORDER BY id LIMIT ?");
    for (const auto& [lower, upper] : ranges) {
        statement.reset();
        statement.bindText(1, lower);
        statement.bindText(2, upper);
        statement.bindInt64(3, limit);
        while (statement.step()) {
            auto row = assetRow(statement, true);
            if (!row) continue;
            if (mayRepeat && !returned.insert(row->asset.id().rawValue()).second) continue;
            out.push_back(std::move(*row));
        }
    }
    return out;
}

std::int64_t DatabaseAssets::assetCount() {
    Database::Access access(database_);
    constexpr std::string_view sql = "SELECT COUNT(*) FROM assets";
    return access.queryInt(sql).value_or(0);
}

std::unordered_map<core::AssetID, std::int64_t> DatabaseAssets::allRatings() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement =
        access.prepare("SELECT id, rating FROM assets WHERE rating IS NOT NULL AND rating > 0");
    std::unordered_map<core::AssetID, std::int64_t> out;
    while (statement.step())
        if (!statement.isNull(0)) out.emplace(core::AssetID(statement.text(0)), statement.int64(1));
    return out;
}

std::unordered_map<core::AssetID, std::int64_t> DatabaseAssets::allReviewFlags() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare(
        "SELECT id, review_flag FROM assets WHERE review_flag IS NOT NULL AND review_flag != 0");
    std::unordered_map<core::AssetID, std::int64_t> out;
    while (statement.step())
        if (!statement.isNull(0)) out.emplace(core::AssetID(statement.text(0)), statement.int64(1));
    return out;
}

std::unordered_map<core::AssetID, sidecar::AestheticsObservation>
DatabaseAssets::aestheticsByAsset(const std::optional<std::string>& rootPrefix) {
    Database::Access access(database_);
    access.connection("aestheticsByAsset");
    std::string sql =
        "SELECT id, aesthetic_score, aesthetic_is_utility FROM assets WHERE aesthetic_score IS NOT NULL";
    if (rootPrefix) sql += " AND substr(url, 1, length(?1)) = ?1";
    Statement statement = access.prepare(sql);
    if (rootPrefix) statement.bindText(1, *rootPrefix);
    std::unordered_map<core::AssetID, sidecar::AestheticsObservation> out;
    while (statement.step())
        out.insert_or_assign(
            core::AssetID(statement.text(0)),
            sidecar::AestheticsObservation{statement.real(1), statement.optionalInt64(2).value_or(0) != 0});
    return out;
}

} // namespace quillon::index
