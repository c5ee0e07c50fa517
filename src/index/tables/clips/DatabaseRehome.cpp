// Rehome: asset rows that share a content key (copies, moved or renamed files scanned again) inherit
// each other's derived rows and columns, and user columns where they look like the same file.
#include "index/tables/clips/DatabaseRehome.h"
#include "index/db/StandardizedPath.h"

#include "core/common/AssetID.h"
#include "index/db/SqlHelpers.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

namespace quillon::index {

namespace {

const std::vector<std::string> kDerivedColumns{"aesthetic_score", "aesthetic_is_utility", "capture_device",
                                               "capture_date", "hash_xxh3"};
const std::vector<std::string> kUserColumns{"title",       "notes",         "rating",      "color_label",
                                            "review_flag", "preset_bundle", "log_override"};
const std::vector<std::string> kDerivedTables{
    "embeddings", "transcripts",   "tags",          "numbered_subjects", "frame_analysis",
    "ocr_text",   "log_detection", "tech_metadata", "still_exif",        "video_exposure"};

constexpr std::string_view kBucketSavepoint = "rehome_bucket";

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> kept(const std::vector<std::string>& wanted,
                              const std::vector<std::string>& present) {
    std::vector<std::string> out;
    for (const auto& name : wanted)
        if (contains(present, name)) out.push_back(name);
    return out;
}

// Same file name, or a different name in the same folder: the same file moved or renamed.
bool mayShareUserMetadata(const std::string& a, const std::string& b) {
    const std::filesystem::path pa(a);
    const std::filesystem::path pb(b);
    if (pa.filename() == pb.filename()) return true;
    return standardizedPath(pa.parent_path()) ==
           standardizedPath(pb.parent_path());
}

// The failure of a read whose answer decides what a bucket writes.
struct DecidingReadFailed {};

} // namespace

std::vector<std::string> DatabaseRehome::rhOtherCols(Database::Access& access, const std::string& table) {
    auto out = tableColumns(access, table);
    std::erase(out, std::string("id"));
    return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>>
DatabaseRehome::contentKeyGroups(Database::Access& access) {
    // One row per member rather than ids joined into one text: file names may hold any separator.
    Statement statement = access.prepare("SELECT content_key, id FROM assets WHERE content_key IN (SELECT "
                                         "content_key FROM assets WHERE content_key IS NOT NULL GROUP BY "
                                         "content_key HAVING COUNT(*) > 1) ORDER BY content_key, id");
    std::map<std::string, std::vector<std::string>> byKey;
    while (statement.step()) {
        if (statement.isNull(0) || statement.isNull(1)) continue;
        std::string id = statement.text(1);
        if (id.empty() || core::AssetID(id).isVirtual()) continue;
        byKey[statement.text(0)].push_back(std::move(id));
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (auto& [key, ids] : byKey)
        if (ids.size() >= 2) out.emplace_back(key, std::move(ids));
    return out;
}

std::vector<DatabaseRehome::RHMember> DatabaseRehome::memberInfo(Database::Access& access,
                                                                 const std::vector<std::string>& ids) {
    std::vector<RHMember> out;
    access.forEachIdChunk("SELECT id, kind, url FROM assets WHERE id IN (", ")", {}, ids,
                   Database::kChunkSize, [&](Statement& statement) {
                       if (statement.isNull(0) || statement.isNull(1) || statement.isNull(2)) return;
                       out.push_back({statement.text(0), statement.text(1), statement.text(2)});
                   });
    // Member order decides the donor: by id, so a run is reproducible.
    std::sort(out.begin(), out.end(), [](const RHMember& a, const RHMember& b) { return a.id < b.id; });
    return out;
}

bool DatabaseRehome::rhHasRows(Database::Access& access, const std::string& table,
                               const std::string& assetID) {
    Statement statement =
        access.prepare("SELECT 1 FROM " + quotedIdentifier(table) + " WHERE asset_id = ? LIMIT 1");
    statement.bindText(1, assetID);
    return statement.step();
}

std::int64_t DatabaseRehome::rhCopyTable(Database::Access& access, const std::string& table,
                                         const std::vector<std::string>& others, const std::string& from,
                                         const std::string& to) noexcept {
    try {
        std::string insertColumns = quotedIdentifier("asset_id");
        std::string selectList = "?";
        for (const auto& column : others) {
            if (column == "asset_id" || column == "id") continue;
            insertColumns += "," + quotedIdentifier(column);
            selectList += "," + quotedIdentifier(column);
        }
        Statement statement = access.prepare("INSERT OR IGNORE INTO " + quotedIdentifier(table) + " (" +
                                             insertColumns + ") SELECT " + selectList + " FROM " +
                                             quotedIdentifier(table) + " WHERE asset_id = ?");
        statement.bindText(1, to);
        statement.bindText(2, from);
        statement.stepDone();
        return sqlite3_changes64(access.connection("rehome"));
    } catch (...) {
        return 0;
    }
}

std::int64_t DatabaseRehome::rhFillColumns(Database::Access& access, const std::vector<std::string>& columns,
                                           const std::string& from, const std::string& to) noexcept {
    if (columns.empty()) return 0;
    try {
        std::string sql = "UPDATE assets SET ";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string column = quotedIdentifier(columns[i]);
            if (i > 0) sql += ", ";
            sql += column + " = COALESCE(" + column + ", (SELECT s." + column +
                   " FROM assets s WHERE s.id = ?))";
        }
        sql += " WHERE id = ?";
        Statement statement = access.prepare(sql);
        int index = 1;
        for (std::size_t i = 0; i < columns.size(); ++i)
            statement.bindText(index++, from);
        statement.bindText(index, to);
        statement.stepDone();
        return sqlite3_changes64(access.connection("rehome"));
    } catch (...) {
        return 0;
    }
}

DatabaseRehome::RehomeResult DatabaseRehome::rehomeMetadataByContentKey() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    sqlite3* db = access.connection("rehomeMetadataByContentKey");
    const std::string savepoint(kBucketSavepoint);

    // What this schema has, and the groups: a failed read here ends the run before any write.
    std::vector<std::string> derivedColumns;
    std::vector<std::string> userColumns;
    std::vector<std::pair<std::string, std::vector<std::string>>> tables; // table, its other columns
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    try {
        const auto assetColumns = tableColumns(access, "assets");
        derivedColumns = kept(kDerivedColumns, assetColumns);
        userColumns = kept(kUserColumns, assetColumns);
        for (const auto& table : kDerivedTables) {
            if (!tableExists(access, table)) continue;
            auto others = rhOtherCols(access, table);
            if (contains(others, "asset_id")) tables.emplace_back(table, std::move(others));
        }
        groups = contentKeyGroups(access);
    } catch (const DatabaseError&) {
        return {};
    }

    RehomeResult result;
    std::set<std::string> changed; // ids of the clips that took a row or a value
    for (const auto& group : groups) {
        std::vector<RHMember> members;
        try {
            members = memberInfo(access, group.second);
        } catch (const DatabaseError&) {
            continue; // which rows belong together is unknown: nothing is written for this key
        }
        std::map<std::string, std::vector<RHMember>> buckets;
        for (auto& member : members)
            buckets[member.kind].push_back(std::move(member));

        for (const auto& [kind, bucket] : buckets) {
            if (bucket.size() < 2) continue;
            try {
                execute(db, "SAVEPOINT " + savepoint);
            } catch (const DatabaseError&) {
                continue;
            }
            // A write failure that makes SQLite roll the transaction back ends the savepoint too.
            const auto savepointLost = [db] { return sqlite3_get_autocommit(db) != 0; };
            RehomeResult bucketResult{1, 0, 0};
            std::vector<std::string> bucketChanged;
            const auto count = [&](std::int64_t& into, std::int64_t n, const std::string& target) {
                into += n;
                if (n > 0) bucketChanged.push_back(target);
            };
            bool failed = false;
            try {
                for (const auto& [table, others] : tables) {
                    for (const auto& target : bucket) {
                        if (rhHasRows(access, table, target.id)) continue;
                        for (const auto& donor : bucket) {
                            if (donor.id == target.id || !rhHasRows(access, table, donor.id)) continue;
                            count(bucketResult.rows, rhCopyTable(access, table, others, donor.id, target.id),
                                  target.id);
                            break;
                        }
                        if (savepointLost()) throw DecidingReadFailed{};
                    }
                }
                for (const auto& target : bucket)
                    for (const auto& donor : bucket)
                        if (donor.id != target.id)
                            count(bucketResult.cols,
                                  rhFillColumns(access, derivedColumns, donor.id, target.id), target.id);
                for (const auto& target : bucket)
                    for (const auto& donor : bucket)
                        if (donor.id != target.id && mayShareUserMetadata(target.path, donor.path))
                            count(bucketResult.cols, rhFillColumns(access, userColumns, donor.id, target.id),
                                  target.id);
                if (savepointLost()) throw DecidingReadFailed{};
                execute(db, "RELEASE " + savepoint);
            } catch (const DatabaseError&) {
                failed = true;
            } catch (const DecidingReadFailed&) {
                failed = true;
            }
            if (failed) {
                executeIgnoringFailure(db, "ROLLBACK TO " + savepoint);
                executeIgnoringFailure(db, "RELEASE " + savepoint);
                continue;
            }
            result.groups += bucketResult.groups;
            result.rows += bucketResult.rows;
            result.cols += bucketResult.cols;
            changed.insert(bucketChanged.begin(), bucketChanged.end());
        }
    }
    if (!changed.empty()) {
        std::vector<core::AssetID> ids;
        for (const auto& id : changed)
            ids.emplace_back(id);
        access.changed(TableGroup::clips, std::move(ids));
    }
    return result;
}

} // namespace quillon::index
