#pragma once

#include "core/common/AssetID.h"
#include "core/media/DeepMediaInfo.h"
#include "core/media/SlowMotionVerdict.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/ClipSuggestion.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/tables/logging/FieldValue.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "sidecar/format/ClipReasoning.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon::index {

// One clip's suggestion: the evidence the index holds for it, composed into field proposals, then
// raised by its file name, the project digest and pruned of the values the user rejected.
class DatabaseClipSuggestion {
public:
    explicit DatabaseClipSuggestion(Database& database) : database_(database) {}

    // The suggestion of one clip for one profile. `currentValues` / `rejectedRows` none: read from the
    // index. Throws when the current values or the on-device suggestions cannot be read; the clip's
    // record, the request, the capture date, the digest rows and the rejected values degrade (recorded
    // in IndexReadHealth). All reads run under one hold of the index.
    core::ClipSuggestion suggestClip(
        const core::LogSelectorProfile& profile, const core::AssetID& assetID,
        const std::optional<sidecar::ClipReasoning>& reasoning, double minConfidence,
        const std::optional<std::set<std::string>>& castScope,
        const std::vector<std::string>& briefEntityNames,
        const std::optional<std::map<std::string, FieldValue>>& currentValues,
        const std::optional<std::vector<DatabaseRejectedValues::RejectedFieldValueRow>>& rejectedRows);
    // The slow-motion verdict of the clip's stored frame rate; none without a rate in (0, 1000].
    // Never throws.
    std::optional<core::SlowMotionVerdict> slomoVerdict(const core::AssetID& assetID);
    // The clip has a screen-text line, a transcript row or a numbered subject. False when closed; a
    // statement that cannot be prepared throws.
    bool hasClipSuggestEvidence(const core::AssetID& assetID);
    // The stored deep probe record; none when closed, without a row, or when it does not decode. A
    // failed read throws.
    std::optional<core::DeepMediaInfo> deepMediaInfo(const core::AssetID& assetID);
    // The stored basic-metadata JSON; none when closed, without a row or on any failure.
    std::optional<std::string> basicJSON(const core::AssetID& assetID);
    // The stored capture date; none when closed or without one. A failed read throws.
    std::optional<core::UnixTime> captureDate(const core::AssetID& assetID);


private:
    static std::optional<core::SlowMotionVerdict> slomoVerdict(Database::Access& access,
                                                               const core::AssetID& assetID);
    static std::optional<core::DeepMediaInfo> deepMediaInfo(Database::Access& access,
                                                            const core::AssetID& assetID);
    static std::optional<std::string> basicJSON(Database::Access& access,
                                                const core::AssetID& assetID) noexcept;
    static std::optional<core::UnixTime> captureDate(Database::Access& access, const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
