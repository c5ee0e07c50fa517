#include "index/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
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

std::string quotedName(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string joined(const std::vector<std::string>& names, std::string_view prefix = {}) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ',';
        out += std::string(prefix) + quotedName(name);
    }
    return out;
}

std::filesystem::path standardized(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

} // namespace

std::string Database::consolidationPattern(std::string_view volumePrefix) {
    std::string prefix(volumePrefix);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::string out;
    for (const char c : prefix) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out + "%";
}

std::vector<std::string> Database::columns(sqlite3* db, const std::string& schema, const std::string& table) {
    std::vector<std::string> out;
    if (!db) return out;
    try {
        Statement statement = prepare(db, "SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
        statement.bindText(1, table);
        statement.bindText(2, schema);
        while (statement.step())
            out.push_back(statement.text(0));
    } catch (const DatabaseError&) {
        return {};
    }
    return out;
}

std::vector<std::string> Database::columnIntersection(sqlite3* db, const std::string& table) {
    const auto mine = columns(db, "main", table);
    const auto theirs = columns(db, "src", table);
    std::vector<std::string> out;
    for (const auto& name : mine)
        if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) out.push_back(name);
    return out;
}

std::int64_t Database::copyAssetScoped(sqlite3* db, const std::string& table, const std::string& pattern) {
    if (!db) return 0;
    auto shared = columnIntersection(db, table);
    if (std::find(shared.begin(), shared.end(), "asset_id") == shared.end()) return 0;
    const std::string target = "main." + quotedName(table);
    const std::string source = "src." + quotedName(table);
    std::string sql;
    if (hasSurrogateID(table)) {
        std::erase(shared, std::string("id"));
        std::string sameRow;
        for (const auto& name : shared)
            sameRow += " AND m." + quotedName(name) + " IS s." + quotedName(name);
        sql = "INSERT INTO " + target + " (" + joined(shared) + ") SELECT " + joined(shared, "s.") +
              " FROM " + source +
              " AS s WHERE s.\"asset_id\" LIKE ? ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM " + target +
              " AS m WHERE 1" + sameRow + ")";
    } else {
        const std::string list = joined(shared);
        sql = "INSERT OR IGNORE INTO " + target + " (" + list + ") SELECT " + list + " FROM " + source +
              " WHERE asset_id LIKE ? ESCAPE '\\'";
    }
    try {
        Statement statement = prepare(db, sql);
        statement.bindText(1, pattern);
        statement.stepDone();
        return sqlite3_changes64(db);
    } catch (const DatabaseError&) {
        return 0;
    }
}

std::int64_t Database::fillUserColumns(sqlite3* db, const std::vector<std::string>& userColumns,
                                       const std::string& pattern) {
    if (!db) return 0;
    const auto mine = columns(db, "main", "assets");
    const auto theirs = columns(db, "src", "assets");
    std::string assignments;
    for (const auto& name : userColumns) {
        if (std::find(mine.begin(), mine.end(), name) == mine.end() ||
            std::find(theirs.begin(), theirs.end(), name) == theirs.end())
            continue;
        if (!assignments.empty()) assignments += ", ";
        assignments += quotedName(name) + " = COALESCE(main.assets." + quotedName(name) + ", (SELECT s." +
                       quotedName(name) + " FROM src.assets AS s WHERE s.id = main.assets.id))";
    }
    if (assignments.empty()) return 0;
    const std::string sql = "UPDATE main.assets SET " + assignments +
                            " WHERE id IN (SELECT id FROM src.assets WHERE id LIKE ? ESCAPE '\\')";
    try {
        Statement statement = prepare(db, sql);
        statement.bindText(1, pattern);
        statement.stepDone();
        return sqlite3_changes64(db);
    } catch (const DatabaseError&) {
        return 0;
    }
}

Database::ConsolidationResult
Database::consolidateMetadata(const std::vector<std::filesystem::path>& sourceDBPaths,
                              const std::string& volumePrefix) {
    std::lock_guard guard(mutex_);
    ConsolidationResult result;
    sqlite3* db = handle_.get();
    if (!db) return result;
    const std::string pattern = consolidationPattern(volumePrefix);
    const auto ownPath = standardized(url_);
    for (const auto& path : sourceDBPaths) {
        std::error_code ec;
        if (standardized(path) == ownPath || !std::filesystem::exists(path, ec)) continue;
        try {
            Statement attach = prepare(db, "ATTACH DATABASE ? AS src");
            attach.bindText(1, path.string());
            attach.stepDone();
        } catch (const DatabaseError&) {
            continue;
        }
        [&] {
            if (columns(db, "src", "assets").empty()) return;
            try {
                Statement count = prepare(db, "SELECT COUNT(*) FROM src.assets WHERE url LIKE ? ESCAPE '\\'");
                count.bindText(1, pattern);
                if (!count.step() || count.int64(0) < 1) return;
            } catch (const DatabaseError&) {
                return;
            }
            ++result.sources;
            for (const auto& table : kAssetScopedTables)
                result.rows += copyAssetScoped(db, table, pattern);
            for (const auto& table : kSharedTables) {
                if (columns(db, "src", table).empty() || columns(db, "main", table).empty()) continue;
                const auto shared = columnIntersection(db, table);
                if (shared.empty()) continue;
                const std::string list = joined(shared);
                try {
                    Statement copy =
                        prepare(db, "INSERT OR IGNORE INTO main." + quotedName(table) + " (" + list +
                                        ") SELECT " + list + " FROM src." + quotedName(table));
                    copy.stepDone();
                    result.rows += sqlite3_changes64(db);
                } catch (const DatabaseError&) {
                }
            }
            result.rows += fillUserColumns(db, kUserColumns, pattern);
        }();
        executeIgnoringFailure(db, "DETACH DATABASE src");
    }
    return result;
}

} // namespace quillon::index
