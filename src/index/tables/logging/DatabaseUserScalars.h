#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/logging/TagSource.h"
#include "sidecar/format/Reframe.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon::index {

// User metadata scalars: title, notes, rating, colour label, review flag, reframe and keywords of a clip,
// their field clocks and metadata_updated_at, the clip-level newest-wins stamp against a sidecar. When
// closed, writers do nothing and readers answer none or empty. The setters shared with palette writes
// are in DatabaseNativeFields.
class DatabaseUserScalars {
public:
    explicit DatabaseUserScalars(Database& database) : database_(database) {}

    // Trimmed; blank clears the title. Writes title_clock (wall clock), then stamps now().
    void setTitle(const std::optional<std::string>& title, const core::AssetID& assetID);
    // Every tag of one source; no clock, no stamp.
    void deleteTags(TagSource source, const core::AssetID& assetID);
    // Stamps metadata_updated_at with now(); never reports a failure.
    void touchMetadata(const core::AssetID& assetID);
    // Sets the field's clock column ("rating", "color_label", "review_flag", "title", "notes", "tags") to
    // `at`; any other name or a time that is not finite is ignored, as is a failure.
    void stampNativeScalarClock(std::string_view field, double at, const core::AssetID& assetID);
    // Column readers: none for NULL or no row; a failed read throws.
    std::optional<std::string> title(const core::AssetID& assetID);
    std::optional<std::string> notes(const core::AssetID& assetID);
    std::optional<std::string> colorLabel(const core::AssetID& assetID);
    std::optional<std::int64_t> rating(const core::AssetID& assetID);
    std::optional<std::int64_t> reviewFlag(const core::AssetID& assetID);
    // None also for text that does not decode as a reframe.
    std::optional<sidecar::Reframe> reframe(const core::AssetID& assetID);
    // Every clip whose reframe decodes.
    std::unordered_map<core::AssetID, sidecar::Reframe> allReframes();
    // Clips with a "user", "preset", "xmp" or "subject" tag, or non-empty notes.
    std::set<core::AssetID> assetIDsWithUserAnnotations();
    // The clip's metadata_updated_at in seconds; 0 when closed, without a row or before the first stamp.
    // Never throws: a failed read is recorded in IndexReadHealth ("metadata.updatedAt") and reads 0.
    // Newest-wins decisions use the form below, which throws.
    double metadataUpdatedAt(const core::AssetID& assetID);

    // Primitives for code that holds the index inside its own operation.
    // None for NULL or no row; throws when the read fails.
    static std::optional<std::string> metadataText(Database::Access& access, std::string_view column,
                                                   const core::AssetID& assetID);
    // 0 without a row; throws when the read fails.
    static double metadataUpdatedAt(Database::Access& access, const core::AssetID& assetID);

private:
    static void setTitle(Database::Access& access, const std::optional<std::string>& title,
                         const core::AssetID& assetID);
    static std::optional<sidecar::Reframe> reframe(Database::Access& access, const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
