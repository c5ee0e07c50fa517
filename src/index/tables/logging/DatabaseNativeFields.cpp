// Native user fields of a clip (review flag, rating, colour label, notes, reframe), their provenance,
// and the clip's tags.
#include "index/tables/logging/DatabaseNativeFields.h"

#include "index/tables/clips/DatabaseMetadata.h"

#include "core/time/UnixTime.h"
#include "index/tables/logging/DatabaseNativeProvenance.h"

#include "core/common/Text.h"
#include "index/db/Transaction.h"
#include "sidecar/format/QuillJSON.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cmath>
#include <unordered_set>

namespace quillon::index {
namespace {

// The only columns the setters write; the statement text is built from this list, never from input.
constexpr std::array<std::string_view, 7> kSettableColumns{"review_flag", "rating", "color_label", "notes",
                                                           "reframe",     "title",  "log_override"};

std::string assetFieldSQL(std::string_view column) {
    bool known = false;
    for (std::string_view c : kSettableColumns)
        known = known || c == column;
    if (!known)
        throw DatabaseError::prepareFailed(SQLITE_ERROR, "not a settable column: " + std::string(column),
                                           "setAssetField");
    std::string sql = "UPDATE assets SET " + std::string(column) + " = ?";
    if (const auto clock = DatabaseMetadata::NativeScalarClock::clockColumn(column))
        sql += ", " + std::string(*clock) + " = ?";
    return sql + " WHERE id = ?";
}

} // namespace

// --- tags -----------------------------------------------------------------------------------------

std::vector<std::string> DatabaseNativeFields::tags(Database::Access& access, const core::AssetID& assetID,
                                                    std::optional<TagSource> source) {
    Statement statement =
        access.prepare(source ? "SELECT DISTINCT tag FROM tags WHERE asset_id = ? AND source = ? ORDER BY tag"
                              : "SELECT DISTINCT tag FROM tags WHERE asset_id = ? ORDER BY tag");
    statement.bindText(1, assetID.rawValue());
    if (source) statement.bindText(2, index::toString(*source));
    std::vector<std::string> out;
    while (statement.step())
        out.push_back(statement.text(0));
    return out;
}

std::vector<std::string> DatabaseNativeFields::tags(const core::AssetID& assetID,
                                                    std::optional<TagSource> source) {
    Database::Access access(database_);
    access.connection("tags");
    return tags(access, assetID, source);
}

void DatabaseNativeFields::appendTags(Database::Access& access, const std::vector<std::string>& tags,
                                      const core::AssetID& assetID, TagSource source) {
    Statement statement =
        access.prepare("INSERT OR IGNORE INTO tags (asset_id, tag, source, applied_at) VALUES (?, ?, ?, ?)");
    const double appliedAt = core::unixSeconds();
    for (const auto& tag : tags) {
        if (tag.empty()) continue;
        statement.reset();
        statement.bindText(1, assetID.rawValue());
        statement.bindText(2, tag);
        statement.bindText(3, index::toString(source));
        statement.bindDouble(4, appliedAt);
        statement.stepDone();
    }
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
}

void DatabaseNativeFields::appendTags(const std::vector<std::string>& tags, const core::AssetID& assetID,
                                      TagSource source) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    appendTags(access, tags, assetID, source);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::removeTag(std::string_view tag, const core::AssetID& assetID, TagSource source) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement =
        access.prepare("DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE AND source = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, tag);
    statement.bindText(3, index::toString(source));
    statement.stepDone();
    const bool removed = sqlite3_changes(access.connection("removeTag")) > 0;
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    if (removed) access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::removeTag(std::string_view tag, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    Statement statement = access.prepare("DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, tag);
    statement.stepDone();
    const bool removed = sqlite3_changes(access.connection("removeTag")) > 0;
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    if (removed) access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::deleteTags(Database::Access& access, TagSource source,
                                      const core::AssetID& assetID) {
    Statement statement = access.prepare("DELETE FROM tags WHERE asset_id = ? AND source = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, index::toString(source));
    statement.stepDone();
}

// --- native columns, clocks and provenance -----------------------------------------------------------

void DatabaseNativeFields::setAssetIntField(Database::Access& access, std::string_view column,
                                            std::optional<std::int64_t> value, const core::AssetID& assetID) {
    Statement statement = access.prepare(assetFieldSQL(column));
    int index = 1;
    if (value)
        statement.bindInt64(index++, *value);
    else
        statement.bindNull(index++);
    if (DatabaseMetadata::NativeScalarClock::clockColumn(column)) statement.bindDouble(index++, core::unixSeconds());
    statement.bindText(index, assetID.rawValue());
    statement.stepDone();
}

void DatabaseNativeFields::setAssetTextField(Database::Access& access, std::string_view column,
                                             const std::optional<std::string>& value,
                                             const core::AssetID& assetID) {
    Statement statement = access.prepare(assetFieldSQL(column));
    int index = 1;
    if (value)
        statement.bindText(index++, *value);
    else
        statement.bindNull(index++);
    if (DatabaseMetadata::NativeScalarClock::clockColumn(column)) statement.bindDouble(index++, core::unixSeconds());
    statement.bindText(index, assetID.rawValue());
    statement.stepDone();
}

void DatabaseNativeFields::recordNativeProvenance(Database::Access& access, std::string_view target,
                                                  sidecar::LogSource source, bool confirmed, double at,
                                                  const core::AssetID& assetID) noexcept {
    try {
        DatabaseNativeProvenance::writeNativeProvenance(access, target, source, confirmed, at, assetID);
    } catch (const std::exception&) {
        // Provenance is secondary to the value, which is already written.
    }
}

void DatabaseNativeFields::stampNativeScalarClock(Database::Access& access, std::string_view field, double at,
                                                  const core::AssetID& assetID) noexcept {
    const auto clock = DatabaseMetadata::NativeScalarClock::clockColumn(field);
    if (!clock || !std::isfinite(at)) return;
    try {
        Statement statement =
            access.prepare("UPDATE assets SET " + std::string(*clock) + " = ? WHERE id = ?");
        statement.bindDouble(1, at);
        statement.bindText(2, assetID.rawValue());
        statement.stepDone();
    } catch (const std::exception&) {
        // Advisory, as the metadata clock.
    }
}

void DatabaseNativeFields::setNativeInt(Database::Access& access, std::string_view column,
                                        std::optional<std::int64_t> value, sidecar::LogSource source,
                                        bool confirmed, const core::AssetID& assetID) {
    setAssetIntField(access, column, value, assetID);
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    recordNativeProvenance(access, column, source, confirmed, core::unixSeconds(), assetID);
}

void DatabaseNativeFields::setNativeText(Database::Access& access, std::string_view column,
                                         const std::optional<std::string>& value, sidecar::LogSource source,
                                         bool confirmed, const core::AssetID& assetID) {
    setAssetTextField(access, column, value, assetID);
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    recordNativeProvenance(access, column, source, confirmed, core::unixSeconds(), assetID);
}

void DatabaseNativeFields::setReviewFlag(std::optional<std::int64_t> flag, sidecar::LogSource source,
                                         bool confirmed, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setNativeInt(access, "review_flag", flag, source, confirmed, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::setRating(std::optional<std::int64_t> rating, sidecar::LogSource source,
                                     bool confirmed, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setNativeInt(access, "rating", rating, source, confirmed, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::setColorLabel(const std::optional<std::string>& label, sidecar::LogSource source,
                                         bool confirmed, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setNativeText(access, "color_label", label, source, confirmed, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::setLogOverride(const std::optional<std::string>& override,
                                          const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setAssetTextField(access, "log_override", override, assetID);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::setReframe(const std::optional<sidecar::Reframe>& reframe,
                                      const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    std::optional<std::string> text;
    if (reframe) {
        try {
            text = sidecar::QuillJSON::encode(nlohmann::json(*reframe));
        } catch (const std::exception&) {
            text.reset();
        }
    }
    setAssetTextField(access, "reframe", text, assetID);
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::logging, {assetID});
}

// --- notes and user keywords ----------------------------------------------------------------------

void DatabaseNativeFields::setNotes(Database::Access& access, const std::optional<std::string>& notes,
                                    sidecar::LogSource source, bool confirmed, const core::AssetID& assetID) {
    std::optional<std::string> value;
    if (notes) {
        std::string trimmed = core::text::trimmed(*notes);
        if (!trimmed.empty()) value = std::move(trimmed);
    }
    setAssetTextField(access, "notes", value, assetID);
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    recordNativeProvenance(access, "notes", source, confirmed, core::unixSeconds(), assetID);
}

void DatabaseNativeFields::setNotes(const std::optional<std::string>& notes, sidecar::LogSource source,
                                    bool confirmed, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setNotes(access, notes, source, confirmed, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseNativeFields::setUserKeywords(Database::Access& access, const std::vector<std::string>& keywords,
                                           sidecar::LogSource source, bool confirmed,
                                           const core::AssetID& assetID) {
    std::vector<std::string> cleaned;
    std::unordered_set<std::string> seen;
    for (const auto& keyword : keywords) {
        std::string trimmed = core::text::trimmed(keyword);
        if (trimmed.empty()) continue;
        if (!seen.insert(core::text::caseFold(trimmed)).second) continue;
        cleaned.push_back(std::move(trimmed));
    }
    {
        Transaction transaction(access.connection("setUserKeywords"));
        deleteTags(access, TagSource::user, assetID);
        if (!cleaned.empty()) appendTags(access, cleaned, assetID, TagSource::user);
        stampNativeScalarClock(access, "tags", core::unixSeconds(), assetID);
        transaction.commit();
    }
    recordNativeProvenance(access, "tags", source, confirmed, core::unixSeconds(), assetID);
}

void DatabaseNativeFields::setUserKeywords(const std::vector<std::string>& keywords,
                                           sidecar::LogSource source, bool confirmed,
                                           const core::AssetID& assetID) {
    Database::Access access(database_);
    access.connection("setUserKeywords");
    setUserKeywords(access, keywords, source, confirmed, assetID);
    access.changed(TableGroup::logging, {assetID});
}

} // namespace quillon::index
