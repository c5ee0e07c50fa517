#include "index/Database.h"

#include <sqlite3.h>

#include <array>
#include <utility>

namespace quillon::index {

namespace {

std::string quotedIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

double Database::nowSeconds() const {
    return core::unixSeconds(now());
}

void Database::setMetadataUpdatedAt(double seconds, const core::AssetID& id) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setMetadataUpdatedAtLocked(handle_.get(), seconds, id);
}

void Database::setMetadataUpdatedAtLocked(sqlite3* db, double seconds, const core::AssetID& id) noexcept {
    try {
        Statement statement = prepare(db, "UPDATE assets SET metadata_updated_at = ? WHERE id = ?");
        statement.bindDouble(1, seconds);
        statement.bindText(2, id.rawValue());
        statement.stepDone();
    } catch (const DatabaseError&) {
        // Advisory clock: a failed stamp leaves the previous value.
    }
}

Statement Database::assetColumnStatementLocked(sqlite3* db, std::string_view column,
                                               const core::AssetID& id) {
    // Only a column of `assets` reaches the statement text, quoted as an identifier.
    bool known = false;
    {
        Statement info = prepare(db, "SELECT 1 FROM pragma_table_info('assets') WHERE name = ?");
        info.bindText(1, column);
        known = info.step();
    }
    if (!known)
        throw DatabaseError::prepareFailed(SQLITE_ERROR, "no such column: " + std::string(column),
                                           "metadata of assets");
    Statement statement = prepare(db, "SELECT " + quotedIdentifier(column) + " FROM assets WHERE id = ?");
    statement.bindText(1, id.rawValue());
    return statement;
}

std::optional<std::int64_t> Database::metadataIntLocked(sqlite3* db, std::string_view column,
                                                        const core::AssetID& id) {
    Statement statement = assetColumnStatementLocked(db, column, id);
    if (!statement.step()) return std::nullopt;
    return statement.optionalInt64(0);
}

std::optional<std::int64_t> Database::metadataInt(std::string_view column, const core::AssetID& id) {
    std::lock_guard guard(mutex_);
    return metadataIntLocked(openHandle("metadataInt"), column, id);
}

std::optional<std::string> Database::metadataText(std::string_view column, const core::AssetID& id) {
    std::lock_guard guard(mutex_);
    Statement statement = assetColumnStatementLocked(openHandle("metadataText"), column, id);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::string_view> Database::NativeScalarClock::clockColumn(std::string_view column) {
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

const std::map<std::string, std::string, std::less<>>& Database::NativeScalarClock::columns() {
    static const std::map<std::string, std::string, std::less<>> kColumns = [] {
        std::map<std::string, std::string, std::less<>> out;
        for (std::string_view field : {"rating", "color_label", "review_flag", "title", "notes", "tags"})
            out.emplace(field, *clockColumn(field));
        return out;
    }();
    return kColumns;
}

} // namespace quillon::index
