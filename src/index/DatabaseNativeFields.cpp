// Native user fields of a clip (review flag, rating, colour label, notes, reframe), their provenance,
// and the clip's tags.
#include "index/Database.h"
#include "core/time/UnixTime.h"

#include "core/common/Text.h"
#include "index/Transaction.h"
#include "index/tables/clips/DatabaseMetadata.h"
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
constexpr std::array<std::string_view, 6> kSettableColumns{"review_flag", "rating",  "color_label",
                                                           "notes",       "reframe", "title"};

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

std::vector<std::string> Database::tagsLocked(sqlite3* db, const core::AssetID& assetID,
                                              std::optional<TagSource> source) {
    Statement statement =
        prepare(db, source ? "SELECT DISTINCT tag FROM tags WHERE asset_id = ? AND source = ? ORDER BY tag"
                           : "SELECT DISTINCT tag FROM tags WHERE asset_id = ? ORDER BY tag");
    statement.bindText(1, assetID.rawValue());
    if (source) statement.bindText(2, index::toString(*source));
    std::vector<std::string> out;
    while (statement.step())
        out.push_back(statement.text(0));
    return out;
}

std::vector<std::string> Database::tags(const core::AssetID& assetID, std::optional<TagSource> source) {
    std::lock_guard guard(mutex_);
    return tagsLocked(openHandle("tags"), assetID, source);
}

void Database::appendTagsLocked(sqlite3* db, const std::vector<std::string>& tags,
                                const core::AssetID& assetID, TagSource source) {
    Statement statement =
        prepare(db, "INSERT OR IGNORE INTO tags (asset_id, tag, source, applied_at) VALUES (?, ?, ?, ?)");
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
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

void Database::appendTags(const std::vector<std::string>& tags, const core::AssetID& assetID,
                          TagSource source) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    appendTagsLocked(handle_.get(), tags, assetID, source);
}

void Database::removeTag(std::string_view tag, const core::AssetID& assetID, TagSource source) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    sqlite3* db = handle_.get();
    Statement statement =
        prepare(db, "DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE AND source = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, tag);
    statement.bindText(3, index::toString(source));
    statement.stepDone();
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

void Database::removeTag(std::string_view tag, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    sqlite3* db = handle_.get();
    Statement statement = prepare(db, "DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, tag);
    statement.stepDone();
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

void Database::deleteTagsLocked(sqlite3* db, TagSource source, const core::AssetID& assetID) {
    Statement statement = prepare(db, "DELETE FROM tags WHERE asset_id = ? AND source = ?");
    statement.bindText(1, assetID.rawValue());
    statement.bindText(2, index::toString(source));
    statement.stepDone();
}

// --- native columns, clocks and provenance -----------------------------------------------------------

void Database::setAssetIntFieldLocked(sqlite3* db, std::string_view column, std::optional<std::int64_t> value,
                                      const core::AssetID& assetID) {
    Statement statement = prepare(db, assetFieldSQL(column));
    int index = 1;
    if (value)
        statement.bindInt64(index++, *value);
    else
        statement.bindNull(index++);
    if (DatabaseMetadata::NativeScalarClock::clockColumn(column))
        statement.bindDouble(index++, core::unixSeconds());
    statement.bindText(index, assetID.rawValue());
    statement.stepDone();
}

void Database::setAssetTextFieldLocked(sqlite3* db, std::string_view column,
                                       const std::optional<std::string>& value,
                                       const core::AssetID& assetID) {
    Statement statement = prepare(db, assetFieldSQL(column));
    int index = 1;
    if (value)
        statement.bindText(index++, *value);
    else
        statement.bindNull(index++);
    if (DatabaseMetadata::NativeScalarClock::clockColumn(column))
        statement.bindDouble(index++, core::unixSeconds());
    statement.bindText(index, assetID.rawValue());
    statement.stepDone();
}

void Database::recordNativeProvenanceLocked(sqlite3* db, std::string_view target, sidecar::LogSource source,
                                            bool confirmed, double at,
                                            const core::AssetID& assetID) noexcept {
    try {
        writeNativeProvenanceLocked(db, target, source, confirmed, at, assetID);
    } catch (const std::exception&) {
        // Provenance is secondary to the value, which is already written.
    }
}

void Database::stampNativeScalarClockLocked(sqlite3* db, std::string_view field, double at,
                                            const core::AssetID& assetID) noexcept {
    const auto clock = DatabaseMetadata::NativeScalarClock::clockColumn(field);
    if (!clock || !std::isfinite(at)) return;
    try {
        Statement statement = prepare(db, "UPDATE assets SET " + std::string(*clock) + " = ? WHERE id = ?");
        statement.bindDouble(1, at);
        statement.bindText(2, assetID.rawValue());
        statement.stepDone();
    } catch (const std::exception&) {
        // Advisory, as the metadata clock.
    }
}

void Database::setNativeIntLocked(sqlite3* db, std::string_view column, std::optional<std::int64_t> value,
                                  sidecar::LogSource source, bool confirmed, const core::AssetID& assetID) {
    setAssetIntFieldLocked(db, column, value, assetID);
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
    recordNativeProvenanceLocked(db, column, source, confirmed, core::unixSeconds(), assetID);
}

void Database::setNativeTextLocked(sqlite3* db, std::string_view column,
                                   const std::optional<std::string>& value, sidecar::LogSource source,
                                   bool confirmed, const core::AssetID& assetID) {
    setAssetTextFieldLocked(db, column, value, assetID);
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
    recordNativeProvenanceLocked(db, column, source, confirmed, core::unixSeconds(), assetID);
}

void Database::setReviewFlag(std::optional<std::int64_t> flag, sidecar::LogSource source, bool confirmed,
                             const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setNativeIntLocked(handle_.get(), "review_flag", flag, source, confirmed, assetID);
}

void Database::setRating(std::optional<std::int64_t> rating, sidecar::LogSource source, bool confirmed,
                         const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setNativeIntLocked(handle_.get(), "rating", rating, source, confirmed, assetID);
}

void Database::setColorLabel(const std::optional<std::string>& label, sidecar::LogSource source,
                             bool confirmed, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setNativeTextLocked(handle_.get(), "color_label", label, source, confirmed, assetID);
}

void Database::setReframe(const std::optional<sidecar::Reframe>& reframe, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    sqlite3* db = handle_.get();
    std::optional<std::string> text;
    if (reframe) {
        try {
            text = sidecar::QuillJSON::encode(nlohmann::json(*reframe));
        } catch (const std::exception&) {
            text.reset();
        }
    }
    setAssetTextFieldLocked(db, "reframe", text, assetID);
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

// --- notes and user keywords ----------------------------------------------------------------------

void Database::setNotesLocked(sqlite3* db, const std::optional<std::string>& notes, sidecar::LogSource source,
                              bool confirmed, const core::AssetID& assetID) {
    std::optional<std::string> value;
    if (notes) {
        std::string trimmed = core::text::trimmed(*notes);
        if (!trimmed.empty()) value = std::move(trimmed);
    }
    setAssetTextFieldLocked(db, "notes", value, assetID);
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
    recordNativeProvenanceLocked(db, "notes", source, confirmed, core::unixSeconds(), assetID);
}

void Database::setNotes(const std::optional<std::string>& notes, sidecar::LogSource source, bool confirmed,
                        const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setNotesLocked(handle_.get(), notes, source, confirmed, assetID);
}

void Database::setUserKeywordsLocked(sqlite3* db, const std::vector<std::string>& keywords,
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
        Transaction transaction(db);
        deleteTagsLocked(db, TagSource::user, assetID);
        if (!cleaned.empty()) appendTagsLocked(db, cleaned, assetID, TagSource::user);
        stampNativeScalarClockLocked(db, "tags", core::unixSeconds(), assetID);
        transaction.commit();
    }
    recordNativeProvenanceLocked(db, "tags", source, confirmed, core::unixSeconds(), assetID);
}

void Database::setUserKeywords(const std::vector<std::string>& keywords, sidecar::LogSource source,
                               bool confirmed, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    setUserKeywordsLocked(openHandle("setUserKeywords"), keywords, source, confirmed, assetID);
}

} // namespace quillon::index
