#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillon::index {

// The clip metadata clock, single columns of a clip's `assets` row, and the start timecodes of the
// clips' technical metadata.
class DatabaseMetadata {
public:
    explicit DatabaseMetadata(Database& database) : database_(database) {}

    // Sets the clip's metadata_updated_at (seconds since 1970). Does nothing when closed, when the clip
    // has no row, or when the statement fails: the clock is advisory.
    void setMetadataUpdatedAt(double seconds, const core::AssetID& id);
    // The clip's value of an `assets` column; none for NULL or no row. Only columns of the `assets`
    // table are accepted (invalidArgument otherwise); the name is never spliced unchecked.
    std::optional<std::int64_t> metadataInt(std::string_view column, const core::AssetID& id);
    std::optional<std::string> metadataText(std::string_view column, const core::AssetID& id);
    // Clip id to the stored quick-metadata JSON text, for every row that has one.
    std::unordered_map<core::AssetID, std::string> allBasicJSON();
    // Clip id to its start timecode in milliseconds, for every clip whose technical metadata has one.
    std::unordered_map<core::AssetID, std::int64_t> allTimecodeStartMs();
    struct NativeScalarClock {
        // "rating" -> "rating_clock" and likewise for color_label, review_flag, title, notes, tags.
        static std::optional<std::string_view> clockColumn(std::string_view column);
        // The six scalar names and their clock columns.
        static const std::map<std::string, std::string, std::less<>>& columns();
    };

    // The same reads for code that holds the index. Each throws when the read fails.
    static std::optional<std::int64_t> metadataInt(Database::Access& access, std::string_view column,
                                                   const core::AssetID& id);
    static std::optional<std::string> metadataText(Database::Access& access, std::string_view column,
                                                   const core::AssetID& id);
    // "SELECT <column> FROM assets WHERE id = ?" bound to the clip, for a column of `assets` only.
    static Statement assetColumnStatement(Database::Access& access, std::string_view column,
                                          const core::AssetID& id);

private:
    Database& database_;
};

} // namespace quillon::index
