#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/tables/logging/TagSource.h"
#include "sidecar/format/LogSource.h"
#include "sidecar/format/Reframe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Tags and native fields. Tags are keyed by (clip, exact text, source). The scalar setters write the
// column with its wall-clock field clock, stamp metadata_updated_at and record who set the value
// (a failed provenance row is not reported). When closed they do nothing.
class DatabaseNativeFields {
public:
    explicit DatabaseNativeFields(Database& database) : database_(database) {}

    // Distinct tags of the clip (of one source when given) in ascending text order. Throws
    // execFailed(-1, "db closed", "tags") when closed.
    std::vector<std::string> tags(const core::AssetID& assetID, std::optional<TagSource> source);
    // Inserts the non-empty tags not yet present (one applied_at), then stamps the clip, also when
    // nothing was inserted. Tags before a failing one stay.
    void appendTags(const std::vector<std::string>& tags, const core::AssetID& assetID, TagSource source);
    // Deletes the tag ignoring ASCII case, of one source or of all, then stamps the clip.
    void removeTag(std::string_view tag, const core::AssetID& assetID, TagSource source);
    void removeTag(std::string_view tag, const core::AssetID& assetID);
    // 1 good, -1 bad, none removes the flag.
    void setReviewFlag(std::optional<std::int64_t> flag, sidecar::LogSource source, bool confirmed,
                       const core::AssetID& assetID);
    void setRating(std::optional<std::int64_t> rating, sidecar::LogSource source, bool confirmed,
                   const core::AssetID& assetID);
    void setColorLabel(const std::optional<std::string>& label, sidecar::LogSource source, bool confirmed,
                       const core::AssetID& assetID);
    // The reframe as the sidecar's JSON text (none when it cannot be encoded); no clock, no provenance.
    // The clip's log-format override text; none stores automatic (NULL).
    void setLogOverride(const std::optional<std::string>& override, const core::AssetID& assetID);
    void setReframe(const std::optional<sidecar::Reframe>& reframe, const core::AssetID& assetID);
    // Trimmed; blank notes are removed.
    void setNotes(const std::optional<std::string>& notes, sidecar::LogSource source, bool confirmed,
                  const core::AssetID& assetID);
    // Replaces the clip's "user" tags with the keywords trimmed, blanks dropped and later repeats that
    // differ only in case dropped, in one transaction with the tags clock. `source` feeds only the
    // provenance row. Throws execFailed(-1, "db closed", "setUserKeywords") when closed.
    void setUserKeywords(const std::vector<std::string>& keywords, sidecar::LogSource source, bool confirmed,
                         const core::AssetID& assetID);

    // Primitives for code that holds the index inside its own operation (and transaction).
    static std::vector<std::string> tags(Database::Access& access, const core::AssetID& assetID,
                                         std::optional<TagSource> source);
    static void appendTags(Database::Access& access, const std::vector<std::string>& tags,
                           const core::AssetID& assetID, TagSource source);
    // Every tag of one source; no clock, no stamp.
    static void deleteTags(Database::Access& access, TagSource source, const core::AssetID& assetID);
    // `column` is one of the fixed user columns of `assets`; its clock column, when it has one, takes the
    // wall clock.
    static void setAssetIntField(Database::Access& access, std::string_view column,
                                 std::optional<std::int64_t> value, const core::AssetID& assetID);
    static void setAssetTextField(Database::Access& access, std::string_view column,
                                  const std::optional<std::string>& value, const core::AssetID& assetID);
    // Sets the field's clock column to `at`; any other name or a time that is not finite is ignored, as
    // is a failure.
    static void stampNativeScalarClock(Database::Access& access, std::string_view field, double at,
                                       const core::AssetID& assetID) noexcept;
    // The setters' bodies: value, stamp and provenance.
    static void setNativeInt(Database::Access& access, std::string_view column,
                             std::optional<std::int64_t> value, sidecar::LogSource source, bool confirmed,
                             const core::AssetID& assetID);
    static void setNativeText(Database::Access& access, std::string_view column,
                              const std::optional<std::string>& value, sidecar::LogSource source,
                              bool confirmed, const core::AssetID& assetID);
    static void setNotes(Database::Access& access, const std::optional<std::string>& notes,
                         sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    static void setUserKeywords(Database::Access& access, const std::vector<std::string>& keywords,
                                sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);

private:
    // Never throws: provenance is secondary to the value.
    static void recordNativeProvenance(Database::Access& access, std::string_view target,
                                       sidecar::LogSource source, bool confirmed, double at,
                                       const core::AssetID& assetID) noexcept;

    Database& database_;
};

} // namespace quillon::index
