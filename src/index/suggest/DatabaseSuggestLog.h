#pragma once

#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LookupTable.h"
#include "index/db/Database.h"
#include "index/tables/logging/FieldValue.h"
#include "index/tables/ai/OCRLineRow.h"
#include "index/tables/ai/TranscriptSegmentRow.h"
#include "index/suggest/LogSuggestion.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {

// On-device log proposals for one clip, and the clip evidence they read: screen text, transcript,
// jersey numbers and the clip's text bundle.
class DatabaseSuggestLog {
public:
    explicit DatabaseSuggestLog(Database& database) : database_(database) {}

    // The clip's screen-text lines of its highest stored tier: most frames seen first, then higher
    // confidence, then text. Throws on a failed read and execFailed(-1, "db closed", ...) when closed.
    std::vector<OCRLineRow> ocrText(const core::AssetID& assetID);
    // The clip's transcript by start time. Throws as ocrText.
    std::vector<TranscriptSegmentRow> transcriptSegments(const core::AssetID& assetID);
    // Title, notes, tags, transcript segments and best-tier screen-text lines of the clip, one part per
    // line, white-space runs as one space, blank parts left out; empty when the clip has none. Throws
    // as ocrText.
    std::string suggesterTextBundle(const core::AssetID& assetID);
    // On-device proposals for the clip's empty players, single-select and multi-select fields: players
    // first, then the select fields, each in request order. `currentValues` none: read from the index.
    // Throws when the request, the current values, the jersey numbers or the text cannot be read;
    // the screen-text, lookup-entry and number-resolution reads degrade (recorded in IndexReadHealth).
    std::vector<LogSuggestion>
    suggestLog(const core::LogSelectorProfile& profile, const core::AssetID& assetID,
               const std::optional<std::set<std::string>>& castScope,
               const std::optional<std::map<std::string, FieldValue>>& currentValues);

    // The same reads inside another operation's hold of the index; each throws on failure.
    static std::string suggesterTextBundle(Database::Access& access, const core::AssetID& assetID);
    static std::vector<LogSuggestion>
    suggestLog(Database::Access& access, const core::LogSelectorProfile& profile,
               const core::AssetID& assetID, const std::optional<std::set<std::string>>& castScope,
               const std::optional<std::map<std::string, FieldValue>>& currentValues);

private:
    Database& database_;
};

} // namespace quillon::index
