// A clip's user scalars (title, notes, rating, colour label, review flag, reframe), their field clocks
// and the clip-level metadata stamp. The setters shared with palette writes live with the native fields.
#include "index/tables/logging/DatabaseUserScalars.h"

#include "core/common/Text.h"
#include "index/db/IndexReadHealth.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "sidecar/format/QuillJSON.h"

#include <nlohmann/json.hpp>

#include <cmath>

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

void DatabaseUserScalars::setTitle(Database::Access& access, const std::optional<std::string>& title,
                                   const core::AssetID& assetID) {
    std::optional<std::string> value;
    if (title) {
        std::string trimmed = core::text::trimmed(*title);
        if (!trimmed.empty()) value = std::move(trimmed);
    }
    DatabaseNativeFields::setAssetTextField(access, "title", value, assetID);
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
}

void DatabaseUserScalars::setTitle(const std::optional<std::string>& title, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    setTitle(access, title, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseUserScalars::deleteTags(TagSource source, const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    DatabaseNativeFields::deleteTags(access, source, assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseUserScalars::touchMetadata(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    access.changed(TableGroup::logging, {assetID});
}

void DatabaseUserScalars::stampNativeScalarClock(std::string_view field, double at,
                                                 const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return;
    DatabaseNativeFields::stampNativeScalarClock(access, field, at, assetID);
    // A name without a clock column or a time that is not finite writes nothing.
    if (DatabaseMetadata::NativeScalarClock::clockColumn(field) && std::isfinite(at))
        access.changed(TableGroup::logging, {assetID});
}

// --- readers -------------------------------------------------------------------------------------------

std::optional<std::string> DatabaseUserScalars::metadataText(Database::Access& access,
                                                             std::string_view column,
                                                             const core::AssetID& assetID) {
    Statement statement = DatabaseMetadata::assetColumnStatement(access, column, assetID);
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

std::optional<std::string> DatabaseUserScalars::title(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return metadataText(access, "title", assetID);
}

std::optional<std::string> DatabaseUserScalars::notes(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return metadataText(access, "notes", assetID);
}

std::optional<std::string> DatabaseUserScalars::colorLabel(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return metadataText(access, "color_label", assetID);
}

std::optional<std::int64_t> DatabaseUserScalars::rating(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return DatabaseMetadata::metadataInt(access, "rating", assetID);
}

std::optional<std::int64_t> DatabaseUserScalars::reviewFlag(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return DatabaseMetadata::metadataInt(access, "review_flag", assetID);
}

std::optional<sidecar::Reframe> DatabaseUserScalars::reframe(Database::Access& access,
                                                             const core::AssetID& assetID) {
    const auto text = metadataText(access, "reframe", assetID);
    if (!text) return std::nullopt;
    return decodeReframe(*text);
}

std::optional<sidecar::Reframe> DatabaseUserScalars::reframe(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return reframe(access, assetID);
}

std::unordered_map<core::AssetID, sidecar::Reframe> DatabaseUserScalars::allReframes() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement = access.prepare("SELECT id, reframe FROM assets WHERE reframe IS NOT NULL");
    std::unordered_map<core::AssetID, sidecar::Reframe> out;
    while (statement.step()) {
        if (auto reframe = decodeReframe(statement.text(1)))
            out.insert_or_assign(core::AssetID(statement.text(0)), std::move(*reframe));
    }
    return out;
}

std::set<core::AssetID> DatabaseUserScalars::assetIDsWithUserAnnotations() {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    Statement statement =
        access.prepare("SELECT DISTINCT asset_id FROM tags WHERE source IN (?, ?, ?, ?) "
                       "UNION SELECT id FROM assets WHERE notes IS NOT NULL AND notes <> ''");
    int index = 1;
    for (TagSource source : {TagSource::user, TagSource::preset, TagSource::xmp, TagSource::subject})
        statement.bindText(index++, toString(source));
    std::set<core::AssetID> out;
    while (statement.step())
        out.insert(core::AssetID(statement.text(0)));
    return out;
}

double DatabaseUserScalars::metadataUpdatedAt(Database::Access& access, const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT metadata_updated_at FROM assets WHERE id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step()) return 0;
    return statement.optionalReal(0).value_or(0);
}

double DatabaseUserScalars::metadataUpdatedAt(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    return IndexReadHealth::shared()
        .noting("metadata.updatedAt", [&] { return metadataUpdatedAt(access, assetID); })
        .value_or(0);
}

} // namespace quillon::index
