// The clip metadata clock and single columns of `assets`.
#include "index/tables/clips/DatabaseMetadata.h"

#include "index/db/SqlHelpers.h"

#include <sqlite3.h>

#include <array>
#include <utility>

namespace quillon::index {

void DatabaseMetadata::setMetadataUpdatedAt(double seconds, const core::AssetID& id) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    sqlite3* db = access.connection("setMetadataUpdatedAt");
    const auto before = sqlite3_total_changes64(db);
    access.setMetadataUpdatedAt(seconds, id);
    if (sqlite3_total_changes64(db) != before) access.changed(TableGroup::clips, {id});
}

Statement DatabaseMetadata::assetColumnStatement(Database::Access& access, std::string_view column,
                                                 const core::AssetID& id) {
    // Only a column of `assets` reaches the statement text, quoted as an identifier.
    if (!tableHasColumn(access, "assets", column))
        throw DatabaseError::prepareFailed(SQLITE_ERROR, "no such column: " + std::string(column),
                                           "metadata of assets");
    Statement statement = access.prepare("SELECT " + quotedIdentifier(column) + " FROM assets WHERE id = ?");
    statement.bindText(1, id.rawValue());
    return statement;
}

std::optional<std::int64_t> DatabaseMetadata::metadataInt(Database::Access& access, std::string_view column,
                                                          const core::AssetID& id) {
    Statement statement = assetColumnStatement(access, column, id);
    if (!statement.step()) return std::nullopt;
    return statement.optionalInt64(0);
}

std::optional<std::string> DatabaseMetadata::metadataText(Database::Access& access, std::string_view column,
                                                          const core::AssetID& id) {
    Statement statement = assetColumnStatement(access, column, id);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::int64_t> DatabaseMetadata::metadataInt(std::string_view column, const core::AssetID& id) {
    Database::Access access(database_);
    access.connection("metadataInt");
    return metadataInt(access, column, id);
}

std::optional<std::string> DatabaseMetadata::metadataText(std::string_view column, const core::AssetID& id) {
    Database::Access access(database_);
    access.connection("metadataText");
    return metadataText(access, column, id);
}

std::unordered_map<core::AssetID, std::string> DatabaseMetadata::allBasicJSON() {
    Database::Access access(database_);
    access.connection("allBasicJSON");
    Statement statement = access.prepare("SELECT id, basic_json FROM assets WHERE basic_json IS NOT NULL");
    std::unordered_map<core::AssetID, std::string> out;
    while (statement.step())
        if (!statement.isNull(0)) out.emplace(core::AssetID(statement.text(0)), statement.text(1));
    return out;
}

std::unordered_map<core::AssetID, std::int64_t> DatabaseMetadata::allTimecodeStartMs() {
    Database::Access access(database_);
    access.connection("allTimecodeStartMs");
    Statement statement =
        access.prepare("SELECT asset_id, tc_start_ms FROM tech_metadata WHERE tc_start_ms IS NOT NULL");
    std::unordered_map<core::AssetID, std::int64_t> out;
    while (statement.step())
        out.insert_or_assign(core::AssetID(statement.text(0)), statement.int64(1));
    return out;
}

std::optional<std::string_view> DatabaseMetadata::NativeScalarClock::clockColumn(std::string_view column) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kClocks{{
        {"rating", "rating_clock"},
        {"color_label", "color_label_clock"},
        {"review_flag", "review_flag_clock"},
        {"title", "title_clock"},
        {"notes", "notes_clock"},
        {"tags", "tags_clock"},
    }};
    for (const auto& [name, clock] : kClocks)
        if (name == column) return clock;
    return std::nullopt;
}

const std::map<std::string, std::string, std::less<>>& DatabaseMetadata::NativeScalarClock::columns() {
    static const std::map<std::string, std::string, std::less<>> kColumns = [] {
        std::map<std::string, std::string, std::less<>> out;
        for (std::string_view field : {"rating", "color_label", "review_flag", "title", "notes", "tags"})
            out.emplace(field, *clockColumn(field));
        return out;
    }();
    return kColumns;
}

} // namespace quillon::index
