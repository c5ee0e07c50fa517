#pragma once

#include "core/common/AssetID.h"
#include "index/db/Database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::index {

// Reset of AI-derived rows: one statement each, the number of rows deleted; 0 when closed.
class DatabaseAIReset {
public:
    explicit DatabaseAIReset(Database& database) : database_(database) {}

    std::int64_t clearAllReasoning(const core::AssetID& assetID);
    // jersey_detections, then numbered_subjects (two statements).
    std::int64_t clearJerseyEvidence(const core::AssetID& assetID);
    std::int64_t clearAllSubjectSpans(const core::AssetID& assetID);
    std::int64_t clearSubjectLinks(const core::AssetID& assetID);
    std::int64_t clearIdentityConflicts(const core::AssetID& assetID);
    std::int64_t clearDigestSuggestions(const core::AssetID& assetID);
    // What an AI run left of the clip, under sixteen fixed keys in a fixed order. A count whose step
    // fails reads 0; a count that cannot be prepared throws. All zeros when closed.
    std::vector<std::pair<std::string, std::int64_t>> abResetResidue(const core::AssetID& assetID);

private:
    static std::int64_t abDelete(Database::Access& access, std::string_view sql,
                                 const core::AssetID& assetID);
    static std::int64_t abCount(Database::Access& access, std::string_view sql, const core::AssetID& assetID);
    static std::int64_t abCountAIAttempts(Database::Access& access, const core::AssetID& assetID);
    // abDelete under the lock; 0 when closed. Announces the clip when a row was deleted.
    std::int64_t abDeleteGuarded(std::string_view sql, const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
