// AI-proposed rows of the `segments` table: the write policy, the live read and
// the reset.
#include "index/tables/timeline/DatabaseAISegments.h"

#include "index/db/Database.h"
#include "index/db/Transaction.h"
#include "index/tables/timeline/DatabaseSegmentDecisions.h"
#include "index/tables/timeline/DatabaseSegments.h"

#include <sqlite3.h>

#include <algorithm>

namespace quillon::index {
namespace {

using sidecar::LogSource;
using sidecar::Segment;
using Report = DatabaseAISegments::ProposedSegmentWriteReport;

// b - a for b > a, exact over the whole signed range.
double positiveDifference(std::int64_t a, std::int64_t b) {
    return static_cast<double>(static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a));
}

// Intersection over hull of [a1, a2) and [b1, b2); 0 when either is under 1 ms.
// Spans are taken as given (an inverted span has no extent).
double overlap(std::int64_t a1, std::int64_t a2, std::int64_t b1, std::int64_t b2) {
    const std::int64_t interLo = std::max(a1, b1);
    const std::int64_t interHi = std::min(a2, b2);
    if (interHi <= interLo) return 0;
    const std::int64_t hullLo = std::min(a1, b1);
    const std::int64_t hullHi = std::max(a2, b2);
    if (hullHi <= hullLo) return 0;
    return positiveDifference(interLo, interHi) / positiveDifference(hullLo, hullHi);
}

double overlap(const core::ProposedSegment& proposal, const Segment& row) {
    return overlap(proposal.tInMs, proposal.tOutMs, row.tInMs, row.tOutMs);
}

bool matches(double value) {
    return value >= DatabaseAISegments::rejectedSpanDriftFloor;
}

std::optional<Segment::Fields> fieldsOf(const core::ProposedSegment& proposal) {
    if (proposal.attributes.empty()) return std::nullopt;
    return proposal.attributes;
}

// The row carried over with the proposal's span, reason, confidences and
// attributes.
Segment candidateFrom(const Segment& row, const core::ProposedSegment& proposal,
                      const std::optional<std::string>& author, const std::string& color) {
    Segment candidate = row;
    candidate.tInMs = proposal.tInMs;
    candidate.tOutMs = proposal.tOutMs;
    candidate.color = color;
    candidate.source = LogSource::ai;
    candidate.author = author;
    candidate.comment = proposal.why;
    candidate.confidence = proposal.confidence;
    candidate.boundaryConfidence = proposal.boundaryConfidence;
    candidate.fields = fieldsOf(proposal);
    return candidate;
}

Segment newRow(const std::string& id, const core::ProposedSegment& proposal,
               const std::optional<std::string>& author, const std::string& color, core::UnixTime now) {
    return Segment(id, proposal.tInMs, proposal.tOutMs, color, std::nullopt, proposal.why, author,
                   LogSource::ai, fieldsOf(proposal), proposal.confidence, proposal.boundaryConfidence, false,
                   now, now);
}

} // namespace

std::string DatabaseAISegments::ProposedSegmentWriteReport::summary() const {
    std::string out = std::to_string(inserted) + " new, " + std::to_string(updated) + " updated";
    if (updatedByDrift > 0)
        out += ", " + std::to_string(updatedByDrift) + " drift-folded onto an existing live row";
    out += ", " + std::to_string(unchanged) + " unchanged";
    if (refusedRejected > 0) out += ", " + std::to_string(refusedRejected) + " refused (previously rejected)";
    if (refusedHuman > 0) out += ", " + std::to_string(refusedHuman) + " refused (human-authored row)";
    if (refusedStale > 0) out += ", " + std::to_string(refusedStale) + " refused (stored row is newer)";
    return out;
}

DatabaseAISegments::ProposedSegmentWriteReport DatabaseAISegments::applyProposedSegments(
    const std::vector<core::ProposedSegment>& proposals, const core::AssetID& assetID,
    const std::optional<std::string>& author, const std::string& color, core::UnixTime now) {
    Database::Access access(database_);
    Report report;
    if (!access.isOpen() || proposals.empty()) return report;
    sqlite3* db = access.connection("applyProposedSegments");

    // One transaction: a failure anywhere leaves the clip as it was, so no
    // written row goes without the clip's stamp.
    Transaction transaction(db);

    // The reads that decide every write; any failure of theirs is thrown.
    const std::vector<Segment> rows = DatabaseSegments::fetchSegments(access, assetID);
    const auto decisions = DatabaseSegmentDecisions::segmentReviewDecisions(access, assetID, true);

    std::map<std::string, Segment> working;
    std::vector<Segment> rejected;
    for (const Segment& row : rows) {
        working.insert_or_assign(row.id, row);
        if (row.deleted && row.source == LogSource::ai) rejected.push_back(row);
    }

    // A reviewer's accepted or adjusted span belongs to the reviewer from then
    // on.
    auto reviewed = [&decisions](const std::string& id) {
        const auto found = decisions.find(id);
        return found != decisions.end() && core::isPositiveLabel(found->second.verdict);
    };

    // Writes `candidate` over `row` unless nothing changes, a reviewer kept the
    // row, or the stored row is newer; `counter` counts a write.
    auto write = [&](Segment candidate, const Segment row, int& counter) {
        candidate.updatedAt = row.updatedAt;
        if (candidate == row) {
            ++report.unchanged;
            return;
        }
        if (reviewed(row.id)) {
            ++report.refusedHuman;
            return;
        }
        candidate.updatedAt = now;
        const auto stored = DatabaseSegments::segmentClock(access, assetID, candidate.id);
        if (stored && *stored > core::unixSeconds(candidate.updatedAt)) {
            ++report.refusedStale;
            return;
        }
        DatabaseSegments::writeSegment(access, assetID, candidate);
        ++counter;
        working.insert_or_assign(candidate.id, std::move(candidate));
    };

    for (const core::ProposedSegment& proposal : proposals) {
        const std::string id = core::ProposedSegment::stableID(assetID, proposal.tInMs, proposal.tOutMs);
        if (const auto prior = working.find(id); prior != working.end()) {
            if (prior->second.source != LogSource::ai)
                ++report.refusedHuman;
            else if (prior->second.deleted)
                ++report.refusedRejected;
            else
                write(candidateFrom(prior->second, proposal, author, color), prior->second, report.updated);
            continue;
        }
        if (std::any_of(rejected.begin(), rejected.end(),
                        [&](const Segment& row) { return matches(overlap(proposal, row)); })) {
            ++report.refusedRejected;
            continue;
        }
        // Best drift target: highest overlap, then smaller id; the map's id order
        // makes the first of equal overlaps the smaller id.
        const Segment* target = nullptr;
        double best = 0;
        for (const auto& [rowID, row] : working) {
            if (row.deleted) continue;
            const double value = overlap(proposal, row);
            if (matches(value) && (!target || value > best)) {
                target = &row;
                best = value;
            }
        }
        if (!target) {
            Segment row = newRow(id, proposal, author, color, now);
            DatabaseSegments::writeSegment(access, assetID, row);
            ++report.inserted;
            working.insert_or_assign(id, std::move(row));
        } else if (target->source != LogSource::ai) {
            ++report.refusedHuman;
        } else {
            write(candidateFrom(*target, proposal, author, color), *target, report.updatedByDrift);
        }
    }

    if (report.wroteAnything()) access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    transaction.commit();
    return report;
}

std::vector<Segment> DatabaseAISegments::aiProposedSegments(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    auto rows = DatabaseSegments::fetchSegments(access, assetID);
    std::erase_if(rows, [](const Segment& row) { return row.deleted || row.source != LogSource::ai; });
    return rows;
}

std::int64_t DatabaseAISegments::clearAISegments(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return 0;
    sqlite3* db = access.connection("clearAISegments");
    std::int64_t removed = 0;
    try {
        Statement statement = access.prepare("DELETE FROM segments WHERE asset_id = ? AND source = 'ai'");
        statement.bindText(1, assetID.rawValue());
        statement.stepDone();
        removed = sqlite3_changes64(db);
    } catch (const DatabaseError&) {
        return 0;
    }
    if (removed > 0) access.setMetadataUpdatedAt(database_.nowSeconds(), assetID);
    return removed;
}

} // namespace quillon::index
