#pragma once

#include "core/common/AssetID.h"
#include "core/timeline/SegmentRejectionLedger.h"
#include "core/timeline/SegmentReviewDecision.h"
#include "core/timeline/SegmentReviewItem.h"
#include "index/db/Database.h"

#include <map>
#include <string>
#include <vector>

namespace quillon::index {

// Review decisions on AI segment proposals (`ai_segment_decisions`), one per
// clip and lower-cased segment id, and the review items built from them.
class DatabaseSegmentDecisions {
public:
    explicit DatabaseSegmentDecisions(Database& database) : database_(database) {}

    // Stores the decision unless its (clip, lower-cased segment id) already has
    // one: the first decision stands. True when the decision on record has this
    // verdict and resolved span; false when closed, when another decision holds
    // the key, or when the read-back fails.
    bool recordSegmentReviewDecision(const core::SegmentReviewDecision& decision);
    // The clip's decisions by lower-cased segment id. The reads below skip rows
    // with an unknown verdict, answer empty when closed or when their statement
    // cannot be prepared, and throw when a step fails.
    std::map<std::string, core::SegmentReviewDecision> segmentReviewDecisions(const core::AssetID& assetID);
    // Resolved spans of the clip's rejected decisions (in <= out), by resolved in
    // point.
    std::vector<core::SegmentRejectionLedger::RejectedSpan> rejectedAISpans(const core::AssetID& assetID);
    // The clip's AI rows joined with their decisions, by t_in_ms, then id; a
    // tombstoned row shows only when it has a decision.
    std::vector<core::SegmentReviewItem> aiSegmentProposals(const core::AssetID& assetID);

    // The clip's decisions by lower-cased segment id, inside the caller's
    // operation. `strict`: a statement that cannot be prepared throws too (the
    // read decides writes); otherwise it gives an empty map.
    static std::map<std::string, core::SegmentReviewDecision>
    segmentReviewDecisions(Database::Access& access, const core::AssetID& assetID, bool strict);

private:
    Database& database_;
};

} // namespace quillon::index
