// Review decisions on AI segment proposals (`ai_segment_decisions`) and the
// review items built from them.
#include "index/tables/timeline/DatabaseSegmentDecisions.h"

#include "core/common/Text.h"
#include "core/time/UnixTime.h"

namespace quillon::index {
namespace {

using core::SegmentReviewDecision;

constexpr std::string_view kDecisionColumns =
    "SELECT segment_id, verdict, proposed_t_in_ms, proposed_t_out_ms, "
    "resolved_t_in_ms, resolved_t_out_ms, "
    "proposed_confidence, proposed_boundary_confidence, model, provider, "
    "decided_at FROM "
    "ai_segment_decisions ";

constexpr std::string_view kInsertSQL = "INSERT INTO ai_segment_decisions (asset_id, segment_id, verdict, "
                                        "proposed_t_in_ms, proposed_t_out_ms, "
                                        "resolved_t_in_ms, resolved_t_out_ms, proposed_confidence, "
                                        "proposed_boundary_confidence, model, "
                                        "provider, "
                                        "decided_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
                                        "CONFLICT(asset_id, segment_id) DO NOTHING";

constexpr std::string_view kRejectedSQL =
    "SELECT resolved_t_in_ms, resolved_t_out_ms FROM ai_segment_decisions\n"
    "WHERE asset_id = ? AND verdict = 'rejected' ORDER BY resolved_t_in_ms";

constexpr std::string_view kAIRowsSQL =
    "SELECT id, t_in_ms, t_out_ms, name, comment, author, deleted, confidence, "
    "boundary_confidence "
    "FROM segments WHERE asset_id = ? AND source = 'ai' ORDER BY t_in_ms, id";
// For an index whose `segments` predates the confidence columns.
constexpr std::string_view kAIRowsWithoutConfidencesSQL =
    "SELECT id, t_in_ms, t_out_ms, name, comment, author, deleted "
    "FROM segments WHERE asset_id = ? AND source = 'ai' ORDER BY t_in_ms, id";

SegmentReviewDecision::Clock::time_point date(double seconds) {
    using Clock = SegmentReviewDecision::Clock;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// The current row of a kDecisionColumns statement; none for a NULL id or
// verdict or an unknown verdict.
std::optional<SegmentReviewDecision> decodeDecision(const Statement& row, const core::AssetID& assetID) {
    if (row.isNull(0) || row.isNull(1)) return std::nullopt;
    const auto verdict = core::segmentReviewVerdictFromString(row.text(1));
    if (!verdict) return std::nullopt;
    return SegmentReviewDecision(assetID, core::text::lowercased(row.text(0)), *verdict, row.int64(2),
                                 row.int64(3), row.int64(4), row.int64(5), row.optionalReal(6),
                                 row.optionalReal(7), row.optionalText(8), row.optionalText(9),
                                 date(row.real(10)));
}

void bindOptionalName(Statement& statement, int index, const std::optional<std::string>& value) {
    if (value && !value->empty())
        statement.bindText(index, *value);
    else
        statement.bindNull(index);
}

} // namespace

std::map<std::string, SegmentReviewDecision>
DatabaseSegmentDecisions::segmentReviewDecisions(Database::Access& access, const core::AssetID& assetID,
                                                 bool strict) {
    std::optional<Statement> statement;
    try {
        statement.emplace(
            access.prepare(std::string(kDecisionColumns) + "WHERE asset_id = ? ORDER BY segment_id"));
    } catch (const DatabaseError&) {
        if (strict) throw;
        return {};
    }
    statement->bindText(1, assetID.rawValue());
    std::map<std::string, SegmentReviewDecision> out;
    while (statement->step())
        if (auto decision = decodeDecision(*statement, assetID))
            out.insert_or_assign(decision->segmentID, std::move(*decision));
    return out;
}

bool DatabaseSegmentDecisions::recordSegmentReviewDecision(const SegmentReviewDecision& decision) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    const std::string segmentID = core::text::lowercased(decision.segmentID);
    {
        Statement insert = access.prepare(kInsertSQL);
        insert.bindText(1, decision.assetID.rawValue());
        insert.bindText(2, segmentID);
        insert.bindText(3, core::toString(decision.verdict));
        insert.bindInt64(4, decision.proposedInMs);
        insert.bindInt64(5, decision.proposedOutMs);
        insert.bindInt64(6, decision.resolvedInMs);
        insert.bindInt64(7, decision.resolvedOutMs);
        insert.bindOptionalDouble(8, decision.proposedConfidence);
        insert.bindOptionalDouble(9, decision.proposedBoundaryConfidence);
        bindOptionalName(insert, 10, decision.model);
        bindOptionalName(insert, 11, decision.provider);
        insert.bindDouble(12, core::unixSeconds(decision.decidedAt));
        insert.stepDone();
    }
    // The decision on record, which is the first one stored for the key.
    try {
        Statement readBack =
            access.prepare(std::string(kDecisionColumns) + "WHERE asset_id = ? AND segment_id = ?");
        readBack.bindText(1, decision.assetID.rawValue());
        readBack.bindText(2, segmentID);
        if (!readBack.step()) return false;
        const auto stored = decodeDecision(readBack, decision.assetID);
        return stored && stored->verdict == decision.verdict &&
               stored->resolvedInMs == decision.resolvedInMs &&
               stored->resolvedOutMs == decision.resolvedOutMs;
    } catch (const DatabaseError&) {
        return false; // the insert stands; only its confirmation failed
    }
}

std::map<std::string, SegmentReviewDecision>
DatabaseSegmentDecisions::segmentReviewDecisions(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    return segmentReviewDecisions(access, assetID, false);
}

std::vector<core::SegmentRejectionLedger::RejectedSpan>
DatabaseSegmentDecisions::rejectedAISpans(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    std::optional<Statement> statement;
    try {
        statement.emplace(access.prepare(kRejectedSQL));
    } catch (const DatabaseError&) {
        return {};
    }
    statement->bindText(1, assetID.rawValue());
    std::vector<core::SegmentRejectionLedger::RejectedSpan> out;
    while (statement->step())
        out.emplace_back(statement->int64(0), statement->int64(1));
    return out;
}

std::vector<core::SegmentReviewItem>
DatabaseSegmentDecisions::aiSegmentProposals(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return {};
    const auto decisions = segmentReviewDecisions(access, assetID, false);

    std::optional<Statement> statement;
    bool withConfidences = true;
    try {
        statement.emplace(access.prepare(kAIRowsSQL));
    } catch (const DatabaseError&) {
        withConfidences = false;
        try {
            statement.emplace(access.prepare(kAIRowsWithoutConfidencesSQL));
        } catch (const DatabaseError&) {
            return {};
        }
    }
    statement->bindText(1, assetID.rawValue());

    std::vector<core::SegmentReviewItem> out;
    while (statement->step()) {
        if (statement->isNull(0)) continue;
        const std::string id = core::text::lowercased(statement->text(0));
        const auto found = decisions.find(id);
        const SegmentReviewDecision* decision = found == decisions.end() ? nullptr : &found->second;
        const bool deleted = statement->int64(6) != 0;
        if (deleted && !decision) continue;

        const std::int64_t inMs = statement->int64(1);
        const std::int64_t outMs = statement->int64(2);
        core::SegmentUsefulness usefulness = core::SegmentUsefulness::unstated();
        if (withConfidences) usefulness = {statement->optionalReal(7), statement->optionalReal(8)};
        std::optional<std::string> model = statement->optionalText(5);
        if (decision && decision->model) model = decision->model;
        out.emplace_back(assetID, id, true, decision ? decision->proposedInMs : inMs,
                         decision ? decision->proposedOutMs : outMs, inMs, outMs, usefulness,
                         statement->optionalText(3), statement->optionalText(4), std::move(model),
                         decision ? decision->provider : std::nullopt,
                         decision ? std::optional(decision->verdict) : std::nullopt);
    }
    return out;
}

} // namespace quillon::index
