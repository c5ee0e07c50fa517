// A clip's user scalars (title, notes, rating, colour label, review flag, reframe), their field clocks
// and the clip-level metadata stamp. The setters shared with palette writes live with the native fields.
#include "index/Database.h"

#include "core/common/Text.h"
#include "index/IndexReadHealth.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "sidecar/format/QuillJSON.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace quillon::index {
namespace {

std::optional<sidecar::Reframe> decodeReframe(const std::string& text) {
    const auto json = sidecar::QuillJSON::parse(text);
    if (!json) return std::nullopt;
    try {
        return json->get<sidecar::Reframe>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

// --- writers -------------------------------------------------------------------------------------------

void Database::setTitleLocked(sqlite3* db, const std::optional<std::string>& title,
                              const core::AssetID& assetID) {
    std::optional<std::string> value;
    if (title) {
        std::string trimmed = core::text::trimmed(*title);
        if (!trimmed.empty()) value = std::move(trimmed);
    }
    setAssetTextFieldLocked(db, "title", value, assetID);
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

void Database::setTitle(const std::optional<std::string>& title, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setTitleLocked(handle_.get(), title, assetID);
}

void Database::deleteTags(TagSource source, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    deleteTagsLocked(handle_.get(), source, assetID);
}

void Database::touchMetadata(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    setMetadataUpdatedAtLocked(handle_.get(), nowSeconds(), assetID);
}

void Database::stampNativeScalarClock(std::string_view field, double at, const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return;
    stampNativeScalarClockLocked(handle_.get(), field, at, assetID);
}

// --- readers -------------------------------------------------------------------------------------------

std::optional<std::string> Database::metadataTextLocked(sqlite3* /*db*/, std::string_view column,
                                                        const core::AssetID& assetID) {
    Access access(*this, Access::AlreadyHeld{});
    return DatabaseMetadata::metadataText(access, column, assetID);
}

std::optional<std::string> Database::title(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return metadataTextLocked(handle_.get(), "title", assetID);
}

std::optional<std::string> Database::notes(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return metadataTextLocked(handle_.get(), "notes", assetID);
}

std::optional<std::string> Database::colorLabel(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return metadataTextLocked(handle_.get(), "color_label", assetID);
}

std::optional<std::int64_t> Database::rating(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    Access access(*this, Access::AlreadyHeld{});
    return DatabaseMetadata::metadataInt(access, "rating", assetID);
}

std::optional<std::int64_t> Database::reviewFlag(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    Access access(*this, Access::AlreadyHeld{});
    return DatabaseMetadata::metadataInt(access, "review_flag", assetID);
}

std::optional<sidecar::Reframe> Database::reframeLocked(sqlite3* db, const core::AssetID& assetID) {
    const auto text = metadataTextLocked(db, "reframe", assetID);
    if (!text) return std::nullopt;
    return decodeReframe(*text);
}

std::optional<sidecar::Reframe> Database::reframe(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return std::nullopt;
    return reframeLocked(handle_.get(), assetID);
}

std::unordered_map<core::AssetID, sidecar::Reframe> Database::allReframes() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    Statement statement = prepare(handle_.get(), "SELECT id, reframe FROM assets WHERE reframe IS NOT NULL");
    std::unordered_map<core::AssetID, sidecar::Reframe> out;
    while (statement.step()) {
        if (auto reframe = decodeReframe(statement.text(1)))
            out.insert_or_assign(core::AssetID(statement.text(0)), std::move(*reframe));
    }
    return out;
}

std::set<core::AssetID> Database::assetIDsWithUserAnnotations() {
    std::lock_guard guard(mutex_);
    if (!handle_) return {};
    Statement statement =
        prepare(handle_.get(), "SELECT DISTINCT asset_id FROM tags WHERE source IN (?, ?, ?, ?) "
                               "UNION SELECT id FROM assets WHERE notes IS NOT NULL AND notes <> ''");
    int index = 1;
    for (TagSource source : {TagSource::user, TagSource::preset, TagSource::xmp, TagSource::subject})
        statement.bindText(index++, toString(source));
    std::set<core::AssetID> out;
    while (statement.step())
        out.insert(core::AssetID(statement.text(0)));
    return out;
}

double Database::metadataUpdatedAtLocked(sqlite3* db, const core::AssetID& assetID) {
    Statement statement = prepare(db, "SELECT metadata_updated_at FROM assets WHERE id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return 0;
    return statement.optionalReal(0).value_or(0);
}

double Database::metadataUpdatedAt(const core::AssetID& assetID) {
    std::lock_guard guard(mutex_);
    if (!handle_) return 0;
    return IndexReadHealth::shared()
        .noting("metadata.updatedAt", [&] { return metadataUpdatedAtLocked(handle_.get(), assetID); })
        .value_or(0);
}

} // namespace quillon::index
