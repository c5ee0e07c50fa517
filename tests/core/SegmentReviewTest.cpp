#include "core/common/DecodingError.h"
#include "core/timeline/SegmentRejectionLedger.h"
#include "core/timeline/SegmentReviewPolicy.h"
#include "core/timeline/SegmentReviewReducer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>

using namespace quillon::core;

namespace {

using Clock = std::chrono::system_clock;
using V = SegmentReviewVerdict;
using T = SegmentReviewTier;

const Clock::time_point kNow = Clock::time_point(std::chrono::milliseconds(1'717'000'000'250));

SegmentReviewItem aiItem(const char* id, std::int64_t in, std::int64_t out, std::optional<double> confidence,
                         std::optional<V> decision = std::nullopt) {
    return SegmentReviewItem(AssetID("/v/clip.mov"), id, true, in, out, in, out, {confidence, 0.7}, "name",
                             "why", "model-x", "provider-y", decision);
}

TEST(SegmentReviewSettings, ClampsAndResolves) {
    const auto s = SegmentReviewSettings::resolve(std::nullopt, 0.2, -1.0);
    EXPECT_TRUE(s.autoAcceptEnabled());
    EXPECT_DOUBLE_EQ(s.autoAcceptFloor(), 0.5);
    EXPECT_DOUBLE_EQ(s.boundarySoftBelow(), 0.0);
    EXPECT_DOUBLE_EQ(SegmentReviewSettings::resolve(false, 1.7, std::nullopt).autoAcceptFloor(), 1.0);
    EXPECT_FALSE(SegmentReviewSettings::resolve(false, std::nullopt, std::nullopt).autoAcceptEnabled());
    EXPECT_EQ(SegmentReviewSettings::resolve(std::nullopt, std::nullopt, std::nullopt),
              SegmentReviewSettings::defaults());
    EXPECT_DOUBLE_EQ(SegmentReviewSettings::clampFloor(std::nan("")), 0.95);
    EXPECT_DOUBLE_EQ(SegmentReviewSettings::clampBoundary(std::numeric_limits<double>::infinity()), 0.6);
    const SegmentReviewSettings direct(true, 5, 7);
    EXPECT_DOUBLE_EQ(direct.autoAcceptFloor(), 1.0) << "the constructor keeps the invariant";
    EXPECT_DOUBLE_EQ(direct.boundarySoftBelow(), 1.0);

    const auto d = SegmentReviewSettings::defaults();
    EXPECT_EQ(d.boundaryTrust(0.6), SegmentBoundaryTrust::firm);
    EXPECT_EQ(d.boundaryTrust(0.59), SegmentBoundaryTrust::soft);
    EXPECT_EQ(d.boundaryTrust(std::nullopt), SegmentBoundaryTrust::unstated);
    EXPECT_EQ(d.boundaryTrust(std::nan("")), SegmentBoundaryTrust::unstated);
}

TEST(SegmentUsefulness, LabelsAndJson) {
    const SegmentUsefulness u{0.874, 0.995};
    EXPECT_EQ(u.confidencePercentLabel(), "87%");
    EXPECT_EQ(u.boundaryPercentLabel(), "100%");
    EXPECT_EQ((SegmentUsefulness{0.125, std::nullopt}.confidencePercentLabel()), "13%")
        << "halves away from zero";
    EXPECT_FALSE(SegmentUsefulness::unstated().statesConfidence());
    EXPECT_FALSE(SegmentUsefulness::unstated().boundaryPercentLabel());
    const nlohmann::json j = SegmentUsefulness{0.5, std::nullopt};
    EXPECT_EQ(j.dump(), R"({"confidence":0.5})");
    EXPECT_EQ(nlohmann::json::object().get<SegmentUsefulness>(), SegmentUsefulness::unstated());
    EXPECT_EQ(j.get<SegmentUsefulness>(), (SegmentUsefulness{0.5, std::nullopt}));
}

TEST(SegmentReviewPolicy, TiersAndStripStates) {
    const auto on = SegmentReviewSettings::defaults();
    const SegmentReviewSettings off(false, 0.95, 0.6);
    struct Case {
        bool ai;
        std::optional<V> decision;
        std::optional<double> confidence;
        const SegmentReviewSettings* settings;
        T tier;
        std::optional<SegmentStripState> strip;
    };
    const Case cases[] = {
        {true, std::nullopt, 0.95, &on, T::autoAccepted, SegmentStripState::autoKept},
        {true, std::nullopt, 0.9499, &on, T::proposed, SegmentStripState::toReview},
        {true, std::nullopt, 0.99, &off, T::proposed, SegmentStripState::toReview},
        {true, std::nullopt, std::nullopt, &on, T::proposed, SegmentStripState::toReview},
        {true, std::nullopt, std::numeric_limits<double>::infinity(), &on, T::proposed,
         SegmentStripState::toReview},
        {false, std::nullopt, std::nullopt, &on, T::confirmed, SegmentStripState::confirmed},
        {false, V::rejected, 0.99, &on, T::rejected, std::nullopt},
        {true, V::rejected, 0.99, &on, T::rejected, std::nullopt},
        {true, V::accepted, 0.1, &on, T::confirmed, SegmentStripState::confirmed},
        {true, V::boundaryAdjusted, std::nullopt, &off, T::confirmed, SegmentStripState::confirmed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentReviewPolicy::tier(c.ai, c.decision, c.confidence, *c.settings), c.tier);
        EXPECT_EQ(SegmentReviewPolicy::stripState(c.ai, c.decision, c.confidence, *c.settings), c.strip);
    }
    EXPECT_TRUE(awaitsReview(T::proposed));
    EXPECT_FALSE(awaitsReview(T::autoAccepted));
    EXPECT_TRUE(isPositiveLabel(V::boundaryAdjusted));
    EXPECT_FALSE(isPositiveLabel(V::rejected));
}

TEST(SegmentReviewPolicy, CountsAndFilters) {
    const auto s = SegmentReviewSettings::defaults();
    EXPECT_TRUE(SegmentReviewPolicy::tierCounts({}, s).empty());
    const std::vector<SegmentReviewItem> items{aiItem("c", 500, 900, 0.2), aiItem("b", 100, 200, 0.99),
                                               aiItem("a", 500, 600, 0.5),
                                               aiItem("d", 50, 60, 0.1, V::rejected)};
    const auto counts = SegmentReviewPolicy::tierCounts(items, s);
    EXPECT_EQ(counts, (std::map<T, int>{{T::autoAccepted, 1}, {T::proposed, 2}, {T::rejected, 1}}));
    const auto filtered = SegmentReviewPolicy::filter(items, {T::proposed, T::autoAccepted}, s);
    ASSERT_EQ(filtered.size(), 3u);
    EXPECT_EQ(filtered[0].segmentID, "b");
    EXPECT_EQ(filtered[1].segmentID, "a") << "equal in-points order by segment id";
    EXPECT_EQ(filtered[2].segmentID, "c");
}

TEST(SegmentRejectionLedger, OverlapDecidesResurrection) {
    using Span = SegmentRejectionLedger::RejectedSpan;
    const std::vector<Span> rejected{Span(3000, 1000)};
    EXPECT_EQ(rejected[0].inMs, 1000) << "a span is never reversed";
    EXPECT_NEAR(SegmentRejectionLedger::overlapFraction(Span(1000, 3000), Span(1200, 3200)), 1800.0 / 2200,
                1e-12);
    EXPECT_DOUBLE_EQ(SegmentRejectionLedger::overlapFraction(Span(0, 10), Span(10, 20)), 0);
    const double t = SegmentRejectionLedger::resurrectionIoU;
    EXPECT_TRUE(SegmentRejectionLedger::isSuppressed(1200, 3200, rejected, t));
    EXPECT_FALSE(SegmentRejectionLedger::isSuppressed(2000, 5000, rejected, t));
    EXPECT_TRUE(SegmentRejectionLedger::isSuppressed(1000, 2000, rejected, t)) << "exactly 0.5";
    EXPECT_FALSE(SegmentRejectionLedger::isSuppressed(1000, 1999, rejected, t));
    EXPECT_TRUE(SegmentRejectionLedger::isSuppressed(3200, 1200, rejected, t))
        << "a reversed proposal is ordered";
    EXPECT_FALSE(SegmentRejectionLedger::isSuppressed(1500, 1500, rejected, 0));
    EXPECT_TRUE(SegmentRejectionLedger::isSuppressed(8000, 9000, rejected, 0))
        << "threshold 0 suppresses everything";
    EXPECT_FALSE(SegmentRejectionLedger::isSuppressed(8000, 9000, {}, 0));

    struct Proposal {
        int n;
        std::int64_t in, out;
    };
    const std::vector<Proposal> proposals{{1, 1200, 3200}, {2, 2000, 5000}, {3, 1500, 1500}, {4, 1000, 2000}};
    const auto kept = SegmentRejectionLedger::admissible(
        proposals,
        [](const Proposal& p) {
            return std::pair{p.in, p.out};
        },
        rejected, t);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].n, 2);
    EXPECT_EQ(kept[1].n, 3);
    EXPECT_EQ(SegmentRejectionLedger::admissible(
                  proposals,
                  [](const Proposal& p) {
                      return std::pair{p.in, p.out};
                  },
                  {}, t)
                  .size(),
              4u);
}

TEST(SegmentReviewReducer, AcceptRejectAndAdjust) {
    const std::vector<SegmentReviewItem> items{aiItem("Seg-A", 1000, 4000, 0.8),
                                               aiItem("seg-b", 5000, 6000, 0.4)};
    EXPECT_EQ(items[0].segmentID, "seg-a");

    auto rejected = SegmentReviewReducer::reduce(items, SegmentReviewAction::reject("SEG-B"), kNow);
    ASSERT_EQ(rejected.effects.size(), 2u);
    const auto& record = std::get<RecordDecisionEffect>(rejected.effects[0]).decision;
    EXPECT_EQ(record.verdict, V::rejected);
    EXPECT_EQ(record.id(), "/v/clip.mov|seg-b");
    EXPECT_EQ(record.proposedConfidence, 0.4);
    EXPECT_EQ(record.proposedBoundaryConfidence, 0.7);
    EXPECT_EQ(record.model, "model-x");
    EXPECT_EQ(record.decidedAt, kNow);
    EXPECT_EQ(rejected.effects[1],
              SegmentReviewEffect(TombstoneSegmentEffect{AssetID("/v/clip.mov"), "seg-b"}));
    EXPECT_EQ(rejected.items[1].decision, V::rejected) << "the item stays, decided";
    EXPECT_FALSE(
        SegmentReviewReducer::reduce(rejected.items, SegmentReviewAction::reject("seg-b"), kNow).changed());
    EXPECT_FALSE(
        SegmentReviewReducer::reduce(rejected.items, SegmentReviewAction::accept("seg-b"), kNow).changed());
    EXPECT_FALSE(SegmentReviewReducer::reduce(items, SegmentReviewAction::accept("missing"), kNow).changed());

    const auto adjusted =
        SegmentReviewReducer::reduce(items, SegmentReviewAction::adjustBoundary("seg-a", 5000, 2000), kNow);
    ASSERT_EQ(adjusted.effects.size(), 2u);
    const auto& d = std::get<RecordDecisionEffect>(adjusted.effects[0]).decision;
    EXPECT_EQ(d.verdict, V::boundaryAdjusted);
    EXPECT_EQ(
        std::tie(d.proposedInMs, d.proposedOutMs, d.resolvedInMs, d.resolvedOutMs),
        std::make_tuple(std::int64_t{1000}, std::int64_t{4000}, std::int64_t{2000}, std::int64_t{5000}));
    EXPECT_TRUE(d.movedBoundary());
    EXPECT_EQ(d.boundaryDeltaMs(), (SegmentReviewDecision::BoundaryDelta{1000, 1000}));
    EXPECT_EQ(adjusted.effects[1],
              SegmentReviewEffect(ReviseSpanEffect{AssetID("/v/clip.mov"), "seg-a", 2000, 5000}));
    EXPECT_EQ(adjusted.items[0].inMs, 2000);
    EXPECT_EQ(adjusted.items[0].proposedInMs, 1000);
    EXPECT_TRUE(adjusted.items[0].boundaryWasAdjusted());
    EXPECT_FALSE(
        SegmentReviewReducer::reduce(items, SegmentReviewAction::adjustBoundary("seg-a", 1000, 4000), kNow)
            .changed());
    EXPECT_FALSE(
        SegmentReviewReducer::reduce(items, SegmentReviewAction::adjustBoundary("seg-a", 3000, 3000), kNow)
            .changed());

    // Several actions: each sees the items the previous one produced.
    const auto batch = SegmentReviewReducer::reduce(items,
                                                    {SegmentReviewAction::accept("seg-a"),
                                                     SegmentReviewAction::reject("seg-a"),
                                                     SegmentReviewAction::reject("seg-b")},
                                                    kNow);
    ASSERT_EQ(batch.effects.size(), 3u);
    EXPECT_EQ(std::get<RecordDecisionEffect>(batch.effects[0]).decision.verdict, V::accepted);
    EXPECT_FALSE(std::get<RecordDecisionEffect>(batch.effects[0]).decision.movedBoundary());
    EXPECT_EQ(batch.items[0].decision, V::accepted);
    EXPECT_EQ(batch.items[1].decision, V::rejected);
    EXPECT_EQ(SegmentReviewReducer::reduce(items, std::vector<SegmentReviewAction>{}, kNow).items, items);
}

TEST(SegmentReviewDecision, JsonRoundTripAndStrictDecoding) {
    const SegmentReviewDecision d(AssetID("/v/a.mov"), "ABC", V::boundaryAdjusted, 1, 2, 3, 4, 0.5,
                                  std::nullopt, "m", std::nullopt, kNow);
    EXPECT_EQ(d.segmentID, "abc");
    const nlohmann::json j = d;
    EXPECT_FALSE(j.contains("proposedBoundaryConfidence"));
    EXPECT_FALSE(j.contains("provider"));
    EXPECT_EQ(j.at("verdict"), "boundaryAdjusted");
    EXPECT_EQ(j.get<SegmentReviewDecision>(), d);

    nlohmann::json stored = j;
    stored["segmentID"] = "KEEP-Case";
    stored["unknown"] = 1;
    EXPECT_EQ(stored.get<SegmentReviewDecision>().segmentID, "KEEP-Case") << "decoding keeps the stored id";
    for (const char* key :
         {"assetID", "segmentID", "verdict", "proposedInMs", "resolvedOutMs", "decidedAt"}) {
        nlohmann::json broken = j;
        broken.erase(key);
        EXPECT_THROW(broken.get<SegmentReviewDecision>(), DecodingError) << key;
    }
    nlohmann::json badVerdict = j;
    badVerdict["verdict"] = "maybe";
    EXPECT_THROW(badVerdict.get<SegmentReviewDecision>(), DecodingError);
    nlohmann::json badType = j;
    badType["proposedConfidence"] = "0.5";
    EXPECT_THROW(badType.get<SegmentReviewDecision>(), DecodingError);
}

} // namespace
