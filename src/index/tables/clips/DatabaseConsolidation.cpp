// Consolidation of clip metadata from other index files.
#include "index/tables/clips/DatabaseConsolidation.h"

#include "index/db/SqlHelpers.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace quillon::index {

namespace {

const std::array<std::string, 12> kAssetScopedTables{
    "embeddings", "faces",         "transcripts",   "tags",       "numbered_subjects", "frame_analysis",
    "ocr_text",   "log_detection", "tech_metadata", "still_exif", "video_exposure",    "subject_links"};

const std::array<std::string, 4> kSharedTables{"face_clusters", "entities", "subject_anchors",
                                               "derivation_edges"};

const std::vector<std::string> kUserColumns{"title",
                                            "notes",
                                            "rating",
                                            "color_label",
                                            "review_flag",
                                            "preset_bundle",
                                            "capture_device",
                                            "capture_date",
                                            "log_override",
                                            "aesthetic_score",
                                            "aesthetic_is_utility"};

// Tables keyed by an INTEGER id of their own: the source's ids mean nothing here, so rows are copied
// without them and a row is a duplicate when every other column equals a row of the same clip.
bool hasSurrogateID(const std::string& table) {
    return table == "faces" || table == "transcripts" || table == "ocr_text";
}

std::string joined(const std::vector<std::string>& names, std::string_view prefix = {}) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ',';
        out += std::string(prefix) + quotedIdentifier(name);
    }
    return out;
}

std::filesystem::path standardized(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// A source index file as a read-only URI name: another machine's or another folder's file is only read.
std::string readOnlyURI(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out + "?mode=ro";
}

// Runs a write whose one parameter is the path pattern: the rows it changed, 0 when it fails.
std::int64_t changedRows(Database::Access& access, const std::string& sql, const std::string& pattern) {
    try {
        Statement statement = access.prepare(sql);
        statement.bindText(1, pattern);
        statement.stepDone();
        return sqlite3_changes64(access.connection("consolidateMetadata"));
    } catch (const DatabaseError&) {
        return 0;
    }
}

} // namespace

std::string DatabaseConsolidation::consolidationPattern(std::string_view volumePrefix) {
    std::string prefix(volumePrefix);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::string out;
    for (const char c : prefix) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out + "%";
}

std::vector<std::string> DatabaseConsolidation::columns(Database::Access& access, const std::string& schema,
                                                        const std::string& table) {
    try {
        return tableColumns(access, table, schema);
    } catch (const DatabaseError&) {
        return {};
    }
}

std::vector<std::string> DatabaseConsolidation::columnIntersection(Database::Access& access,
                                                                   const std::string& table) {
    const auto mine = columns(access, "main", table);
    const auto theirs = columns(access, "src", table);
    std::vector<std::string> out;
    for (const auto& name : mine)
        if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) out.push_back(name);
    return out;
}

std::int64_t DatabaseConsolidation::copyAssetScoped(Database::Access& access, const std::string& table,
                                                    const std::string& pattern) {
    auto shared = columnIntersection(access, table);
    if (std::find(shared.begin(), shared.end(), "asset_id") == shared.end()) return 0;
    const std::string target = "main." + quotedIdentifier(table);
    const std::string source = "src." + quotedIdentifier(table);
    std::string sql;
    if (hasSurrogateID(table)) {
        std::erase(shared, std::string("id"));
        std::string sameRow;
        for (const auto& name : shared)
            sameRow += " AND m." + quotedIdentifier(name) + " IS s." + quotedIdentifier(name);
        sql = "INSERT INTO " + target + " (" + joined(shared) + ") SELECT " + joined(shared, "s.") +
              " FROM " + source +
              " AS s WHERE s.\"asset_id\" LIKE ? ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM " + target +
              " AS m WHERE 1" + sameRow + ")";
    } else {
        const std::string list = joined(shared);
        sql = "INSERT OR IGNORE INTO " + target + " (" + list + ") SELECT " + list + " FROM " + source +
              " WHERE asset_id LIKE ? ESCAPE '\\'";
    }
    return changedRows(access, sql, pattern);
}

std::int64_t DatabaseConsolidation::fillUserColumns(Database::Access& access,
                                                    const std::vector<std::string>& userColumns,
                                                    const std::string& pattern) {
    const auto mine = columns(access, "main", "assets");
    const auto theirs = columns(access, "src", "assets");
    std::string assignments;
    for (const auto& name : userColumns) {
        if (std::find(mine.begin(), mine.end(), name) == mine.end() ||
            std::find(theirs.begin(), theirs.end(), name) == theirs.end())
            continue;
        if (!assignments.empty()) assignments += ", ";
        assignments += quotedIdentifier(name) + " = COALESCE(main.assets." + quotedIdentifier(name) +
                       ", (SELECT s." + quotedIdentifier(name) +
                       " FROM src.assets AS s WHERE s.id = main.assets.id))";
    }
    if (assignments.empty()) return 0;
    const std::string sql = "UPDATE main.assets SET " + assignments +
                            " WHERE id IN (SELECT id FROM src.assets WHERE id LIKE ? ESCAPE '\\')";
    return changedRows(access, sql, pattern);
}

DatabaseConsolidation::ConsolidationResult
DatabaseConsolidation::consolidateMetadata(const std::vector<std::filesystem::path>& sourceDBPaths,
                                           const std::string& volumePrefix) {
    Database::Access access(database_);
    ConsolidationResult result;
    if (!access.isOpen()) return result;
    sqlite3* db = access.connection("consolidateMetadata");
    const std::string pattern = consolidationPattern(volumePrefix);
    const auto ownPath = standardized(database_.url());
    for (const auto& path : sourceDBPaths) {
        std::error_code ec;
        if (standardized(path) == ownPath || !std::filesystem::exists(path, ec)) continue;
        try {
            Statement attach = access.prepare("ATTACH DATABASE ? AS src");
            attach.bindText(1, readOnlyURI(standardized(path)));
            attach.stepDone();
        } catch (const DatabaseError&) {
            continue;
        }
        [&] {
            if (columns(access, "src", "assets").empty()) return;
            try {
                Statement count =
                    access.prepare("SELECT COUNT(*) FROM src.assets WHERE url LIKE ? ESCAPE '\\'");
                count.bindText(1, pattern);
                if (!count.step() || count.int64(0) < 1) return;
            } catch (const DatabaseError&) {
                return;
            }
            ++result.sources;
            for (const auto& table : kAssetScopedTables)
                result.rows += copyAssetScoped(access, table, pattern);
            for (const auto& table : kSharedTables) {
                if (columns(access, "src", table).empty() || columns(access, "main", table).empty()) continue;
                const auto shared = columnIntersection(access, table);
                if (shared.empty()) continue;
                const std::string list = joined(shared);
                try {
                    Statement copy =
                        access.prepare("INSERT OR IGNORE INTO main." + quotedIdentifier(table) + " (" + list +
                                       ") SELECT " + list + " FROM src." + quotedIdentifier(table));
                    copy.stepDone();
                    result.rows += sqlite3_changes64(db);
                } catch (const DatabaseError&) {
                }
            }
            result.rows += fillUserColumns(access, kUserColumns, pattern);
        }();
        executeIgnoringFailure(db, "DETACH DATABASE src");
    }
    if (result.rows > 0) access.changed(TableGroup::clips);
    return result;
}

} // namespace quillon::index
