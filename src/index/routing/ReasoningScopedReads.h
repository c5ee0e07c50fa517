#pragma once

#include "core/common/AssetID.h"
#include "core/library/BucketReadPolicy.h"
#include "index/db/Database.h"
#include "index/routing/ReelSubjectScopedReads.h"
#include "index/tables/ai/DatabaseReasoning.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {

// A palette's reasoning records over clips that may lie on several volumes. Each volume's clips are
// read from that volume's index (opened through `openBucket`, one bucket after another); the primary
// index answers for its own clips and for a bucket's clips that the volume's index has no record of,
// or all of them when the volume's index cannot be opened. A record in a volume's index shadows the
// primary index's record of the same clip.
//
// Never throws: a failed read is recorded in IndexReadHealth under its site name and counts as empty
// (a cancellation is dropped without a record); an opener that throws counts as no index.
struct ReasoningScopedReads {
    using OpenBucket = ReelSubjectScopedReads::OpenBucket;
    using StatusMap = std::unordered_map<core::AssetID, DatabaseReasoning::ReasoningStatusRow>;

    // The clips with a restorable record for the profile.
    static std::set<core::AssetID>
    restorableAssetIDs(const std::vector<core::AssetID>& population,
                       const core::BucketReadPolicy::RecordedVolumes& recordedVolumes, Database* primary,
                       const std::string& profileID, const OpenBucket& openBucket);
    // Each clip's record status for the profile; the first index that answers for a clip wins.
    static StatusMap statusByAsset(const std::vector<core::AssetID>& population,
                                   const core::BucketReadPolicy::RecordedVolumes& recordedVolumes,
                                   Database* primary, const std::string& profileID,
                                   const OpenBucket& openBucket);
    // The clips whose status is "failed", each with its error text ("" without one).
    static std::unordered_map<core::AssetID, std::string> failedErrors(const StatusMap& statuses);
};

} // namespace quillon::index
