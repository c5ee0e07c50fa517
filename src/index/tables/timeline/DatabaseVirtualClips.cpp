// Rows of the `virtual_clips` table, and following a parent file that moved.
#include "index/tables/timeline/DatabaseVirtualClips.h"

#include "core/common/Log.h"
#include "core/media/MediaAsset.h"
#include "core/media/MediaKind.h"
#include "core/time/UnixTime.h"
#include "identity/VirtualClipID.h"
#include "index/db/IndexReadHealth.h"
#include "index/db/SqlHelpers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/files/SidecarFollow.h"
#include "sidecar/format/VirtualClipPromotion.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <system_error>
#include <unordered_set>

namespace quillon::index {
namespace {

using identity::VirtualClipID;

constexpr std::string_view kSelect =
    "SELECT id, parent_id, segment_id, t_in_ms, t_out_ms, parent_content_key, authored_parent_content_key, "
    "name, created_at, updated_at FROM virtual_clips ";

constexpr std::string_view kByParent = "WHERE parent_id = ? ORDER BY t_in_ms, id";

constexpr std::string_view kUpsertSQL =
    "INSERT INTO virtual_clips (id, parent_id, segment_id, t_in_ms, t_out_ms, parent_content_key, "
    "authored_parent_content_key, name, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(id) DO UPDATE SET parent_id = excluded.parent_id, segment_id = excluded.segment_id, "
    "t_in_ms = excluded.t_in_ms, t_out_ms = excluded.t_out_ms, "
    "parent_content_key = excluded.parent_content_key, "
    "authored_parent_content_key = COALESCE(virtual_clips.authored_parent_content_key, "
    "excluded.authored_parent_content_key), "
    "name = excluded.name, updated_at = excluded.updated_at";

constexpr std::string_view kAssetUpsertSQL =
    "INSERT INTO assets (id, url, kind, size, created_at, modified_at, indexed_at) VALUES (?, ?, ?, ?, ?, ?, "
    "?) "
    "ON CONFLICT(id) DO UPDATE SET url = excluded.url, kind = excluded.kind, size = excluded.size, "
    "created_at = excluded.created_at, modified_at = excluded.modified_at, indexed_at = excluded.indexed_at";

constexpr std::string_view kRekeyFailed =
    "Quillon rename: sub-clip re-key failed, sub-clips left on the old id — ";

std::chrono::system_clock::time_point date(double s) {
    using Clock = std::chrono::system_clock;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)));
}

// Whether a file (or a link) lies at the path.
bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

// --- rows -----------------------------------------------------------------------------------------

std::vector<VirtualClipRow>
DatabaseVirtualClips::queryVirtualClips(Database::Access& access, std::string_view condition,
                                        const std::function<void(Statement&)>& bind) {
    Statement statement = access.prepare(std::string(kSelect) + std::string(condition));
    bind(statement);
    std::vector<VirtualClipRow> out;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1) || statement.isNull(2)) continue;
        VirtualClipRow row;
        row.id = core::AssetID(statement.text(0));
        row.parentID = core::AssetID(statement.text(1));
        row.segmentID = statement.text(2);
        row.tInMs = statement.int64(3);
        row.tOutMs = statement.int64(4);
        row.parentContentKey = statement.optionalText(5);
        row.authoredParentContentKey = statement.optionalText(6);
        row.name = statement.optionalText(7);
        row.createdAt = core::unixTime(statement.real(8));
        row.updatedAt = core::unixTime(statement.real(9));
        out.push_back(std::move(row));
    }
    return out;
}

void DatabaseVirtualClips::upsertVirtualClip(Database::Access& access, const VirtualClipRow& row) {
    Statement statement = access.prepare(kUpsertSQL);
    statement.bindText(1, row.id.rawValue());
    statement.bindText(2, row.parentID.rawValue());
    statement.bindText(3, row.segmentID);
    statement.bindInt64(4, row.tInMs);
    statement.bindInt64(5, row.tOutMs);
    statement.bindOptionalText(6, row.parentContentKey);
    statement.bindOptionalText(7, row.authoredParentContentKey);
    statement.bindOptionalText(8, row.name);
    statement.bindDouble(9, core::unixSeconds(row.createdAt));
    statement.bindDouble(10, core::unixSeconds(row.updatedAt));
    statement.stepDone();
}

void DatabaseVirtualClips::upsertVirtualClip(const VirtualClipRow& row) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    upsertVirtualClip(access, row);
}

void DatabaseVirtualClips::deleteVirtualClip(const core::AssetID& id) noexcept {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    try {
        Statement statement = access.prepare("DELETE FROM virtual_clips WHERE id = ?");
        statement.bindText(1, id.rawValue());
        statement.stepDone();
    } catch (const std::exception&) {
        // Nothing was deleted; the row stays.
    }
}

void DatabaseVirtualClips::setVirtualClipParentContentKey(const std::optional<std::string>& key,
                                                          const core::AssetID& parent) noexcept {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    try {
        Statement statement =
            access.prepare("UPDATE virtual_clips SET parent_content_key = ? WHERE parent_id = ?");
        statement.bindOptionalText(1, key);
        statement.bindText(2, parent.rawValue());
        statement.stepDone();
    } catch (const std::exception&) {
        // The keys stay as they were.
    }
}

std::vector<VirtualClipRow> DatabaseVirtualClips::virtualClips(const core::AssetID& parent) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return queryVirtualClips(access, kByParent, [&](Statement& s) { s.bindText(1, parent.rawValue()); });
}

std::optional<VirtualClipRow> DatabaseVirtualClips::virtualClip(const core::AssetID& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    auto rows = queryVirtualClips(access, "WHERE id = ? LIMIT 1",
                                  [&](Statement& s) { s.bindText(1, id.rawValue()); });
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::optional<VirtualClipRow> DatabaseVirtualClips::virtualClip(const identity::ClipRef& matching) {
    if (!matching.isRange()) return std::nullopt;
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    auto rows = queryVirtualClips(
        access, "WHERE parent_content_key = ? AND t_in_ms = ? AND t_out_ms = ? LIMIT 1", [&](Statement& s) {
            s.bindText(1, matching.contentKey());
            s.bindInt64(2, *matching.inMs());
            s.bindInt64(3, *matching.outMs());
        });
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<VirtualClipRow> DatabaseVirtualClips::allVirtualClips() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return queryVirtualClips(access, "ORDER BY parent_id, t_in_ms, id", [](Statement&) {});
}

std::vector<VirtualClipRow>
DatabaseVirtualClips::virtualClips(const std::vector<std::string>& underRootPrefixes) {
    Database::Access access(database_);
    if (!access.isOpen() || underRootPrefixes.empty()) return {};
    std::vector<VirtualClipRow> out;
    std::unordered_set<std::string> returned;
    for (const auto& prefix : underRootPrefixes) {
        // [lower, upper) holds exactly the paths that start with `lower`: "/" sorts just before "0".
        const std::string lower = prefix == "/" ? std::string("/") : prefix + "/";
        const std::string upper = lower.substr(0, lower.size() - 1) + "0";
        auto rows = queryVirtualClips(
            access, "WHERE parent_id >= ? AND parent_id < ? ORDER BY parent_id, t_in_ms, id",
            [&](Statement& s) {
                s.bindText(1, lower);
                s.bindText(2, upper);
            });
        for (auto& row : rows)
            if (returned.insert(row.id.rawValue()).second) out.push_back(std::move(row));
    }
    return out;
}

// --- rebuild from the parent's segments -------------------------------------------------------------

std::vector<VirtualClipRow>
DatabaseVirtualClips::rebuildVirtualClips(const core::AssetID& parent,
                                          const std::optional<std::string>& parentContentKey) {
    Database::Access access(database_);
    if (!access.isOpen() || VirtualClipID::isVirtual(parent.rawValue())) return {};

    // Every read decides what is written or deleted below, so each one throws before anything is
    // written: a failed read taken for "no rows" would delete every virtual clip of the parent.
    const auto segmentRows = DatabaseSegments::fetchSegments(access, parent);
    std::optional<core::MediaAsset> parentAsset;
    {
        Statement statement =
            access.prepare("SELECT id, url, kind, size, created_at, modified_at FROM assets WHERE id = ?");
        statement.bindText(1, parent.rawValue());
        if (statement.step() && !statement.isNull(0) && !statement.isNull(1) && !statement.isNull(2)) {
            const auto kind = core::mediaKindFromString(statement.text(2)).value_or(core::MediaKind::unknown);
            std::optional<std::chrono::system_clock::time_point> created;
            if (!statement.isNull(4)) created = date(statement.real(4));
            parentAsset.emplace(core::AssetID(statement.text(0)), std::filesystem::path(statement.text(1)),
                                kind, statement.int64(3), created, date(statement.real(5)));
        }
    }
    const std::string parentPath = parentAsset ? parentAsset->urlText() : parent.rawValue();
    std::map<std::string, VirtualClipRow> existing;
    for (auto& row : queryVirtualClips(access, kByParent, [&](Statement& s) { s.bindText(1, parentPath); }))
        existing.emplace(row.id.rawValue(), std::move(row));

    std::vector<VirtualClipRow> written;
    for (const auto& segment : segmentRows) {
        if (segment.deleted || !sidecar::VirtualClipPromotion::isPromoted(segment.fields) ||
            segment.tInMs >= segment.tOutMs)
            continue;
        const auto id = VirtualClipID::make(parentPath, segment.id);
        if (!id) continue;
        const auto prior = existing.find(*id);
        const VirtualClipRow* priorRow = prior == existing.end() ? nullptr : &prior->second;

        if (parentAsset) {
            try {
                Statement asset = access.prepare(kAssetUpsertSQL);
                asset.bindText(1, *id);
                asset.bindText(2, parentAsset->urlText());
                asset.bindText(3, core::toString(parentAsset->kind()));
                asset.bindInt64(4, parentAsset->size());
                const auto created = parentAsset->createdAt();
                asset.bindOptionalDouble(5, created ? std::optional<double>(core::unixSeconds(*created))
                                                    : std::nullopt);
                asset.bindDouble(6, core::unixSeconds(parentAsset->modifiedAt()));
                asset.bindDouble(7, core::unixSeconds());
                asset.stepDone();
            } catch (const DatabaseError&) {
                // The row is written again by the next rebuild.
            }
        }

        VirtualClipRow row;
        row.id = core::AssetID(*id);
        row.parentID = core::AssetID(parentPath);
        row.segmentID = segment.id;
        row.tInMs = segment.tInMs;
        row.tOutMs = segment.tOutMs;
        row.parentContentKey = parentContentKey;
        row.authoredParentContentKey =
            sidecar::VirtualClipPromotion::authoredParentContentKey(segment.fields);
        if (!row.authoredParentContentKey && priorRow)
            row.authoredParentContentKey = priorRow->authoredParentContentKey;
        row.name = segment.name;
        row.createdAt = priorRow ? priorRow->createdAt : segment.createdAt;
        row.updatedAt = segment.updatedAt;
        upsertVirtualClip(access, row);

        if (prior != existing.end()) existing.erase(prior);
        written.push_back(std::move(row));
    }

    for (const auto& [id, row] : existing) {
        try {
            Statement statement = access.prepare("DELETE FROM virtual_clips WHERE id = ?");
            statement.bindText(1, id);
            statement.stepDone();
        } catch (const DatabaseError&) {
            // The stale row stays until the next rebuild.
        }
    }
    return written;
}

// --- following a parent move ----------------------------------------------------------------------

std::vector<std::string> DatabaseVirtualClips::vcAssetKeyedTables(Database::Access& access) {
    std::vector<std::string> candidates;
    {
        Statement statement = access.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (statement.step())
            if (!statement.isNull(0)) candidates.push_back(statement.text(0));
    }
    std::vector<std::string> out;
    for (const auto& table : candidates) {
        const auto columns = tableColumns(access, table);
        if (std::find(columns.begin(), columns.end(), "asset_id") != columns.end()) out.push_back(table);
    }
    return out;
}

void DatabaseVirtualClips::rekeyAssetRow(Database::Access& access, const core::AssetID& from,
                                         const core::AssetID& to, const std::filesystem::path& url) {
    if (from == to) return;
    const auto columns = tableColumns(access, "assets");
    if (columns.empty()) return;

    std::string names;
    std::string values;
    for (const auto& column : columns) {
        if (!names.empty()) {
            names += ",";
            values += ",";
        }
        names += quotedIdentifier(column);
        values += column == "id" ? "?1" : column == "url" ? "?2" : quotedIdentifier(column);
    }
    {
        Statement copy = access.prepare("INSERT OR IGNORE INTO assets (" + names + ") SELECT " + values +
                                        " FROM assets WHERE id = ?3");
        copy.bindText(1, to.rawValue());
        copy.bindText(2, url.native());
        copy.bindText(3, from.rawValue());
        copy.stepDone();
    }

    // A row whose move would break a uniqueness rule of its table stays under the old id (and goes
    // with the old `assets` row where its table cascades).
    for (const auto& table : vcAssetKeyedTables(access)) {
        Statement move = access.prepare("UPDATE OR IGNORE " + quotedIdentifier(table) +
                                        " SET asset_id = ? WHERE asset_id = ?");
        move.bindText(1, to.rawValue());
        move.bindText(2, from.rawValue());
        move.stepDone();
    }

    std::optional<Statement> remove;
    try {
        remove.emplace(access.prepare("DELETE FROM assets WHERE id = ?"));
    } catch (const DatabaseError&) {
        return; // the old row stays
    }
    remove->bindText(1, from.rawValue());
    remove->stepDone();
}

std::vector<DatabaseVirtualClips::RekeyedVirtualClip>
DatabaseVirtualClips::rekeyVirtualClips(Database::Access& access, const core::AssetID& fromParent,
                                        const core::AssetID& toParent) {
    if (VirtualClipID::isVirtual(toParent.rawValue())) return {};
    const auto rows =
        queryVirtualClips(access, kByParent, [&](Statement& s) { s.bindText(1, fromParent.rawValue()); });
    std::vector<RekeyedVirtualClip> out;
    for (const auto& row : rows) {
        const auto newID = VirtualClipID::rekeyed(row.id.rawValue(), toParent.rawValue());
        if (!newID) continue;
        VirtualClipRow moved = row;
        moved.id = core::AssetID(*newID);
        moved.parentID = toParent;
        moved.updatedAt = core::unixTime(core::unixSeconds());
        upsertVirtualClip(access, moved);
        // A failed delete is thrown: the old row would stay beside the new one as a second clip.
        Statement remove = access.prepare("DELETE FROM virtual_clips WHERE id = ?");
        remove.bindText(1, row.id.rawValue());
        remove.stepDone();
        out.push_back({row.id, moved.id});
    }
    return out;
}

std::vector<DatabaseVirtualClips::RekeyedVirtualClip>
DatabaseVirtualClips::rekeyVirtualClips(const core::AssetID& fromParent, const core::AssetID& toParent) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return rekeyVirtualClips(access, fromParent, toParent);
}

std::vector<DatabaseVirtualClips::RekeyedVirtualClip> DatabaseVirtualClips::followVirtualClipsAfterParentMove(
    const core::AssetID& parent, const std::filesystem::path& from, const std::filesystem::path& to,
    const Database::SidecarMoveOperation& move) {
    const std::string oldPath = from.native();
    const std::string newPath = to.native();
    if (oldPath == newPath || VirtualClipID::isVirtual(parent.rawValue())) return {};

    std::vector<VirtualClipRow> rows;
    {
        Database::Access access(database_);
        if (!access.isOpen()) return {};
        try {
            rows = queryVirtualClips(access, kByParent, [&](Statement& s) { s.bindText(1, oldPath); });
        } catch (const std::exception& error) {
            core::log::warning("{}{}", kRekeyFailed, error.what());
            return {};
        }
    }
    if (rows.empty()) return {};

    // Sidecars first, outside the lock (file I/O). They are not moved back if the re-key fails.
    for (const auto& row : rows) {
        const auto oldName = VirtualClipID::sidecarFilename(from.filename().native(), row.segmentID);
        const auto newName = VirtualClipID::sidecarFilename(to.filename().native(), row.segmentID);
        if (!oldName || !newName) continue;
        const auto oldSidecar = from.parent_path() / *oldName;
        const auto newSidecar = to.parent_path() / *newName;
        if (!fileExists(oldSidecar) || oldSidecar == newSidecar) continue;
        if (sidecar::SidecarFollow::realCollision(newSidecar, oldSidecar)) {
            core::log::info(
                "Quillon rename: destination sub-clip sidecar already exists, leaving it untouched — {}",
                *newName);
            continue;
        }
        try {
            if (move)
                move(oldSidecar, newSidecar);
            else
                sidecar::SidecarFollow::moveSafely(oldSidecar, newSidecar);
        } catch (const std::exception&) {
            // The sidecar stays under its old name.
        }
    }

    Database::Access access(database_);
    if (!access.isOpen()) return {};
    sqlite3* db = access.connection("followVirtualClipsAfterParentMove");
    try {
        execute(db, "BEGIN");
    } catch (const std::exception& error) {
        IndexReadHealth::shared().record("virtualClips.rekeyBegin", error);
        return {};
    }
    try {
        auto pairs = rekeyVirtualClips(access, core::AssetID(oldPath), core::AssetID(newPath));
        for (const auto& pair : pairs)
            rekeyAssetRow(access, pair.oldID, pair.newID, to);
        execute(db, "COMMIT");
        return pairs;
    } catch (const std::exception& error) {
        executeIgnoringFailure(db, "ROLLBACK");
        core::log::warning("{}{}", kRekeyFailed, error.what());
        return {};
    }
}

} // namespace quillon::index
