#pragma once

#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"
#include "core/timeline/ProposedSegment.h"
#include "sidecar/format/Segment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

class Database;

// AI-proposed rows of the `segments` table (`source` "ai"): the write policy,
// the live read and the reset.
class DatabaseAISegments {
public:
    explicit DatabaseAISegments(Database& database) : database_(database) {}

    // What one applyProposedSegments call did with each proposal.
    struct ProposedSegmentWriteReport {
        int inserted = 0;        // became a new AI row
        int updated = 0;         // changed the AI row that already had their stable id
        int updatedByDrift = 0;  // changed another live AI row whose span matches theirs
        int refusedRejected = 0; // the span was rejected (same id, or a matching rejected span)
        int refusedHuman = 0;    // the matching row is person-owned (not AI, or reviewed and kept)
        int unchanged = 0;       // the AI row already held exactly their values
        int refusedStale = 0;    // the stored row's clock is newer than the write's

        bool wroteAnything() const { return inserted > 0 || updated > 0 || updatedByDrift > 0; }
        bool refusedAnything() const { return refusedRejected > 0 || refusedHuman > 0 || refusedStale > 0; }
        // One line for the log, e.g. "2 new, 0 updated, 3 unchanged, 1 refused
        // (previously rejected)".
        std::string summary() const;
        bool operator==(const ProposedSegmentWriteReport&) const = default;
    };
    // Overlap (intersection over hull) at which a proposal matches a rejected
    // span or folds onto a live row.
    static constexpr double rejectedSpanDriftFloor = 0.9;
    // Writes AI proposals as `source` "ai" rows: inserts under the proposal's
    // stable id, updates its own earlier row, folds onto a live AI row whose span
    // drifted within the floor, and never writes a rejected span, a person's row,
    // or an AI row a reviewer accepted or adjusted. `author`, `color` and `now`
    // go into every row written. All or none: any failure (the reads that decide
    // the writes included) throws and leaves the clip's rows as they were. Zero
    // report when closed or empty.
    ProposedSegmentWriteReport applyProposedSegments(const std::vector<core::ProposedSegment>& proposals,
                                                     const core::AssetID& assetID,
                                                     const std::optional<std::string>& author,
                                                     const std::string& color, core::UnixTime now);
    // Live AI rows of the clip by t_in_ms, then id; empty when closed.
    std::vector<sidecar::Segment> aiProposedSegments(const core::AssetID& assetID);
    // Removes every AI row of the clip, tombstones included (review decisions
    // stay); the number of rows removed. Never throws: 0 when closed or when the
    // statement fails.
    std::int64_t clearAISegments(const core::AssetID& assetID);

private:
    Database& database_;
};

} // namespace quillon::index
