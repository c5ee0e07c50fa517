#pragma once

#include "index/db/Database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillon::index {

// Rehome: rows of one kind that share a content key inherit what another of them has (derived rows,
// derived columns; user columns only between rows with the same file name or folder). Never
// overwrites a value or adds rows to a table where the clip already has some. Never throws.
class DatabaseRehome {
public:
    explicit DatabaseRehome(Database& database) : database_(database) {}

    struct RehomeResult {
        std::int64_t groups = 0; // buckets of two or more processed
        std::int64_t rows = 0;   // rows copied into derived tables
        std::int64_t cols = 0;   // column fills that found their target row
        bool operator==(const RehomeResult&) const = default;
    };
    // A bucket whose deciding reads (which member already has rows) fail is rolled back whole and not
    // counted; a failed read of the schema or of the groups ends the run before anything is written.
    // A failed write counts 0 and the run goes on.
    RehomeResult rehomeMetadataByContentKey();

private:
    // One asset row of a content-key group.
    struct RHMember {
        std::string id;
        std::string kind;
        std::string path;
    };
    // Rehome reads. Each throws DatabaseError when its statement fails: their answers decide writes.
    static std::vector<std::string> rhOtherCols(Database::Access& access, const std::string& table);
    static std::vector<std::pair<std::string, std::vector<std::string>>>
    contentKeyGroups(Database::Access& access);
    static std::vector<RHMember> memberInfo(Database::Access& access, const std::vector<std::string>& ids);
    static bool rhHasRows(Database::Access& access, const std::string& table, const std::string& assetID);
    // Rehome writes: the rows inserted or updated, 0 when the statement fails.
    static std::int64_t rhCopyTable(Database::Access& access, const std::string& table,
                                    const std::vector<std::string>& others, const std::string& from,
                                    const std::string& to) noexcept;
    static std::int64_t rhFillColumns(Database::Access& access, const std::vector<std::string>& columns,
                                      const std::string& from, const std::string& to) noexcept;

    Database& database_;
};

} // namespace quillon::index
