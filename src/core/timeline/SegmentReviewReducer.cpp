#include "core/timeline/SegmentReviewReducer.h"

#include "core/common/Text.h"

#include <algorithm>

namespace quillon::core {

namespace {

SegmentReviewDecision decisionFor(const SegmentReviewItem& item, SegmentReviewVerdict verdict,
                                  std::int64_t inMs, std::int64_t outMs,
                                  std::chrono::system_clock::time_point now) {
    return SegmentReviewDecision(item.assetID, item.segmentID, verdict, item.proposedInMs, item.proposedOutMs,
                                 inMs, outMs, item.usefulness.confidence, item.usefulness.boundaryConfidence,
                                 item.model, item.provider, now);
}

} // namespace

SegmentReviewReducer::Outcome SegmentReviewReducer::reduce(std::vector<SegmentReviewItem> items,
                                                           const SegmentReviewAction& action,
                                                           std::chrono::system_clock::time_point now) {
    const std::string wanted = text::lowercased(action.segmentID);
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const SegmentReviewItem& item) { return item.segmentID == wanted; });
    if (it == items.end() || it->decision) return {std::move(items), {}};

    SegmentReviewItem& item = *it;
    std::vector<SegmentReviewEffect> effects;
    switch (action.kind) {
    case SegmentReviewAction::Kind::accept:
        effects.emplace_back(RecordDecisionEffect{
            decisionFor(item, SegmentReviewVerdict::accepted, item.inMs, item.outMs, now)});
        item.decision = SegmentReviewVerdict::accepted;
        break;
    case SegmentReviewAction::Kind::reject:
        effects.emplace_back(RecordDecisionEffect{
            decisionFor(item, SegmentReviewVerdict::rejected, item.inMs, item.outMs, now)});
        effects.emplace_back(TombstoneSegmentEffect{item.assetID, item.segmentID});
        item.decision = SegmentReviewVerdict::rejected;
        break;
    case SegmentReviewAction::Kind::adjustBoundary: {
        const std::int64_t newIn = std::min(action.inMs, action.outMs);
        const std::int64_t newOut = std::max(action.inMs, action.outMs);
        if (newIn == newOut || (newIn == item.inMs && newOut == item.outMs)) return {std::move(items), {}};
        effects.emplace_back(RecordDecisionEffect{
            decisionFor(item, SegmentReviewVerdict::boundaryAdjusted, newIn, newOut, now)});
        effects.emplace_back(ReviseSpanEffect{item.assetID, item.segmentID, newIn, newOut});
        item.inMs = newIn;
        item.outMs = newOut;
        item.decision = SegmentReviewVerdict::boundaryAdjusted;
        break;
    }
    }
    return {std::move(items), std::move(effects)};
}

SegmentReviewReducer::Outcome SegmentReviewReducer::reduce(std::vector<SegmentReviewItem> items,
                                                           const std::vector<SegmentReviewAction>& actions,
                                                           std::chrono::system_clock::time_point now) {
    Outcome outcome{std::move(items), {}};
    for (const auto& action : actions) {
        Outcome step = reduce(std::move(outcome.items), action, now);
        outcome.items = std::move(step.items);
        outcome.effects.insert(outcome.effects.end(), std::make_move_iterator(step.effects.begin()),
                               std::make_move_iterator(step.effects.end()));
    }
    return outcome;
}

} // namespace quillon::core
