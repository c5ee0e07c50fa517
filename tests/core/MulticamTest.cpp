#include "core/multicam/AlignmentEdge.h"
#include "core/common/DecodingError.h"
#include "core/multicam/DeviceIdentity.h"
#include "core/multicam/MulticamGrouping.h"
#include "core/multicam/MulticamStack.h"
#include "core/multicam/MulticamTimeMapper.h"
#include "core/multicam/TCClassifier.h"
#include "core/multicam/TCPriorEdges.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

using namespace quillon::core;
using namespace std::chrono;

namespace {

using Time = system_clock::time_point;

// 2024-05-01 at the given UTC time of day.
Time at(int h, int m, double s = 0) {
    return Time(sys_days{2024y / May / 1}) + hours(h) + minutes(m) +
           round<system_clock::duration>(duration<double>(s));
}

CandidateAssetInfo clip(std::string id, std::optional<Time> capture, double seconds) {
    return {std::move(id), capture, seconds, std::nullopt, std::nullopt, "dev"};
}

std::int64_t tc(int h, int m, int s = 0) {
    return ((h * 60 + m) * 60 + s) * 1000LL;
}

TEST(MulticamGrouping, OverlapIsTransitiveAndWindowsExcludeTheTolerance) {
    const auto groups = MulticamGrouping::candidateGroups(
        {clip("/c/C.mov", at(10, 3, 30), 60), clip("/a/A.mov", at(10, 0), 60),
         clip("/b/B.mov", at(10, 1, 30), 60), clip("/x/lonely.mov", at(15, 0), 60),
         clip("/n/nodate.mov", std::nullopt, 60), clip("/z/zero.mov", at(10, 0), 0),
         clip("/z/nan.mov", at(10, 0), std::nan(""))},
        60);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].memberAssetIDs, (std::vector<std::string>{"/a/A.mov", "/b/B.mov", "/c/C.mov"}));
    EXPECT_EQ(groups[0].windowStart, at(10, 0));
    EXPECT_EQ(groups[0].windowEnd, at(10, 4, 30));
    EXPECT_EQ(groups[0].id, MulticamGrouping::groupID(groups[0].memberAssetIDs));

    const auto pair =
        MulticamGrouping::candidateGroups({clip("/b", at(12, 0, 30), 10), clip("/a", at(12, 0), 10)});
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].windowStart, at(12, 0));
    EXPECT_EQ(pair[0].windowEnd, at(12, 0, 40));
}

TEST(MulticamGrouping, TouchingWindowsJoinAndGapsDoNot) {
    EXPECT_EQ(
        MulticamGrouping::candidateGroups({clip("/a", at(9, 0), 10), clip("/b", at(9, 0, 10), 10)}, 0).size(),
        1u);
    EXPECT_TRUE(
        MulticamGrouping::candidateGroups({clip("/a", at(9, 0), 10), clip("/b", at(9, 0, 10.001), 10)}, 0)
            .empty());
    // Widened by 60 s each side: ends touch exactly 120 s apart.
    EXPECT_EQ(MulticamGrouping::candidateGroups({clip("/a", at(9, 0), 10), clip("/b", at(9, 2, 10), 10)}, 60)
                  .size(),
              1u);
    EXPECT_TRUE(MulticamGrouping::candidateGroups({}, 60).empty());
    EXPECT_TRUE(MulticamGrouping::candidateGroups({clip("/a", at(9, 0), 10)}, 60).empty());
}

TEST(MulticamGrouping, IdsAreStableAcrossInputOrderAndDuplicatesCount) {
    std::vector<CandidateAssetInfo> clips{clip("/m/b", at(8, 0), 30), clip("/m/a", at(8, 0, 5), 30),
                                          clip("/m/c", at(8, 0, 10), 30)};
    const auto first = MulticamGrouping::candidateGroups(clips);
    std::reverse(clips.begin(), clips.end());
    EXPECT_EQ(MulticamGrouping::candidateGroups(clips), first);

    const auto twice =
        MulticamGrouping::candidateGroups({clip("/m/a", at(8, 0), 30), clip("/m/a", at(8, 0), 30)});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].memberAssetIDs, (std::vector<std::string>{"/m/a", "/m/a"}));

    // Canonically equal ids (composed and decomposed é) sort together, by their bytes.
    const std::string composed = "/m/\xc3\xa9";
    const std::string decomposed = "/m/e\xcc\x81";
    const auto nfc = MulticamGrouping::candidateGroups(
        {clip(composed, at(8, 0), 30), clip("/m/f", at(8, 0), 30), clip(decomposed, at(8, 0), 30)});
    EXPECT_EQ(nfc[0].memberAssetIDs, (std::vector<std::string>{"/m/f", decomposed, composed}));
}

TEST(MulticamGrouping, GroupIdIsFnv1a64) {
    // Published FNV-1a 64 test vectors.
    EXPECT_EQ(MulticamGrouping::groupID({}), "cbf29ce484222325");
    EXPECT_EQ(MulticamGrouping::groupID({"a"}), "af63dc4c8601ec8c");
    EXPECT_EQ(MulticamGrouping::groupID({"foobar"}), "85944171f73967e8");
    EXPECT_NE(MulticamGrouping::groupID({"a", "b"}), MulticamGrouping::groupID({"ab"}))
        << "NUL joins the ids";
    EXPECT_EQ(MulticamGrouping::groupID({"", ""}), "af63bd4c8601b7df") << "one NUL byte";
}

// The sweep gives exactly the all-pairs result, whatever the data and the tolerance (negative included).
TEST(MulticamGrouping, SweepEqualsAllPairs) {
    std::mt19937_64 rng(20240501);
    for (int round = 0; round < 200; ++round) {
        const int n = static_cast<int>(rng() % 60);
        std::vector<CandidateAssetInfo> clips;
        for (int i = 0; i < n; ++i) {
            const double start = static_cast<double>(rng() % 7200);
            const double duration = static_cast<double>(rng() % 400) - (rng() % 10 == 0 ? 50 : 0);
            std::optional<Time> capture;
            if (rng() % 8 != 0) capture = at(6, 0, start);
            clips.push_back(clip("/r/" + std::to_string(rng() % 40), capture, duration));
        }
        const double tolerances[] = {0, 30, 60, -5, -300, 1e9, std::numeric_limits<double>::infinity()};
        const double t = tolerances[round % 7];
        ASSERT_EQ(MulticamGrouping::candidateGroups(clips, t),
                  MulticamGrouping::candidateGroupsPairwise(clips, t))
            << "round " << round << " tolerance " << t;
    }
}

TEST(MulticamGrouping, GroupJson) {
    const auto g =
        MulticamGrouping::candidateGroups({clip("/a", at(9, 0), 10), clip("/b", at(9, 0, 0.25), 10)})[0];
    const nlohmann::json j = g;
    EXPECT_EQ(j.at("memberAssetIDs"), nlohmann::json::array({"/a", "/b"}));
    EXPECT_EQ(j.get<CandidateGroup>(), g);
    nlohmann::json broken = j;
    broken.erase("windowEnd");
    EXPECT_THROW(broken.get<CandidateGroup>(), DecodingError);
}

TEST(DeviceIdentity, CameraFactsOrFolderAndPrefix) {
    struct Case {
        std::optional<std::string_view> make, model, reel;
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"Sony ", "ILME-FX6", std::nullopt, "/any", "make:sony|model:ilme-fx6"},
        {"SONY\n", "ilme-fx6", std::nullopt, "/other", "make:sony|model:ilme-fx6"},
        {std::nullopt, "  ", "A001", "/any", "reel:a001"},
        {"Canon", " ", std::nullopt, "/any", "make:canon"},
        {"ÉCLAIR", std::nullopt, "B", "/any", "make:éclair|reel:b"},
        {"   ", std::nullopt, std::nullopt, "/Volumes/CARD/DCIM/100EOS/MVI_0042.MOV",
         "folder:/Volumes/CARD/DCIM/100EOS|prefix:mvi"},
        {std::nullopt, std::nullopt, std::nullopt, "/Volumes/CARD/DCIM/100EOS/MVI_0042.MOV",
         "folder:/Volumes/CARD/DCIM/100EOS|prefix:mvi"},
        {std::nullopt, std::nullopt, std::nullopt, "/media/day1/../day2/C0007.MP4",
         "folder:/media/day2|prefix:c"},
        {std::nullopt, std::nullopt, std::nullopt, "/media/cam/0001.mov", "folder:/media/cam|prefix:"},
        {std::nullopt, std::nullopt, std::nullopt, "/media/./cam//Ünïcode-take.mov",
         "folder:/media/cam|prefix:ünïcode"},
        {std::nullopt, std::nullopt, std::nullopt, "/clip.mov", "folder:/|prefix:clip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceIdentity::key(c.make, c.model, c.reel, c.path), c.key) << c.path;
}

TEST(TCClassifier, AgreementUsesTheUtcTimeOfDayAroundTheClock) {
    EXPECT_TRUE(TCClassifier::agrees(36'090'000, at(10, 0), 90)) << "exactly 90 s apart";
    EXPECT_FALSE(TCClassifier::agrees(36'090'000, at(10, 0), 89));
    EXPECT_TRUE(TCClassifier::agrees(tc(0, 0, 20), at(23, 59, 30), 90)) << "50 s apart across midnight";
    EXPECT_TRUE(TCClassifier::agrees(tc(0, 0, 20) + 86'400'000LL * 3, at(23, 59, 30), 90))
        << "timecode mod a day";
    EXPECT_TRUE(TCClassifier::agrees(-1'000, at(23, 59, 59), 0)) << "a negative timecode wraps into the day";
    // 10:00 local time in a zone two hours ahead of UTC is 08:00 UTC.
    const Time local10 = at(8, 0);
    EXPECT_TRUE(TCClassifier::agrees(tc(8, 0), local10, 90));
    EXPECT_FALSE(TCClassifier::agrees(tc(10, 0), local10, 90));
    // Sub-millisecond parts of the capture time are truncated.
    EXPECT_TRUE(TCClassifier::agrees(tc(10, 0) + 1, at(10, 0) + microseconds(1999), 0));
}

TEST(TCClassifier, ClassesAndRatio) {
    using C = TCClassifier::Classification;
    EXPECT_EQ(
        TCClassifier::classifyWithStrength({{std::nullopt, at(1, 0), 5}, {std::nullopt, std::nullopt, 5}}),
        (C{TCClass::absent, 0}));
    EXPECT_EQ(TCClassifier::classifyWithStrength({{tc(1, 0), std::nullopt, 5}}), (C{TCClass::eventClock, 0}));
    const std::vector<TCSample> threeOfFive{{tc(10, 0), at(10, 0), 1}, {tc(11, 0), at(11, 0, 30), 1},
                                            {tc(12, 0), at(12, 1), 1}, {tc(1, 0), at(13, 0), 1},
                                            {tc(2, 0), at(14, 0), 1},  {tc(3, 0), std::nullopt, 1}};
    EXPECT_EQ(TCClassifier::classifyWithStrength(threeOfFive), (C{TCClass::timeOfDay, 0.6}));
    EXPECT_EQ(TCClassifier::classify(threeOfFive, 90, 0.61), TCClass::eventClock);
    EXPECT_EQ(nlohmann::json(TCClass::timeOfDay), "timeOfDay");
    EXPECT_THROW(nlohmann::json("TimeOfDay").get<TCClass>(), DecodingError);
}

TEST(TCPriorEdge, ConfidenceCurve) {
    EXPECT_EQ(TCPriorEdge::confidence(0.6, 0.6), 0.0f);
    EXPECT_EQ(TCPriorEdge::confidence(0.8, 0.6), 0.625f);
    EXPECT_EQ(TCPriorEdge::confidence(1.0, 0.6), 0.9f);
    EXPECT_GT(TCPriorEdge::confidence(0.6001, 0.6), 0.35f);
    EXPECT_EQ(TCPriorEdge::confidence(1.0, 1.0), 0.9f);
    EXPECT_EQ(TCPriorEdge::confidence(0.99, 1.0), 0.0f);
    EXPECT_EQ(TCPriorEdge::confidence(std::nan(""), 0.6), 0.0f);
}

TCEdgeInput input(std::string id, std::int64_t tcStart, std::optional<Time> capture, double seconds,
                  std::string device) {
    return {std::move(id), tcStart, capture, seconds, std::move(device)};
}

TEST(TCPriorEdges, TimeOfDayPoolAcrossDevices) {
    // Device "cam:b" is listed first but sorts after "cam:a": edges follow device-key order.
    const std::vector<TCEdgeInput> inputs{
        input("/b1", tc(0, 1), at(0, 1), 20, "cam:b"),     input("/a1", tc(23, 59), at(23, 59), 30, "cam:a"),
        input("/a2", tc(12, 0), at(12, 0), 40, "cam:a"),   input("/b2", tc(12, 0), at(12, 0), 50, "cam:b"),
        input("/b3", tc(12, 30), at(12, 31), 60, "cam:b"), input("/b4", tc(12, 40), at(14, 0), 60, "cam:b"),
        input("/b5", tc(12, 50), at(15, 0), 60, "cam:b"),
    };
    const auto edges = TCPriorEdges::build(inputs);
    // cam:a agrees 2/2 (ratio 1.0), cam:b 3/5 (0.6, exactly the threshold): time of day, yet no edge.
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], (AlignmentEdge{"/a1", "/a2", -43'140'000, 0, 0.9f, 30, AlignmentEdgeKind::tc}))
        << "11:59 apart: the nearer way round the clock";

    // With cam:b at 0.8 the pair's confidence uses the smaller ratio; 23:59 → 00:01 is +2 minutes.
    const std::vector<TCEdgeInput> better{
        input("/b1", tc(0, 1), at(0, 1), 20, "cam:b"),    input("/a1", tc(23, 59), at(23, 59), 30, "cam:a"),
        input("/b2", tc(12, 0), at(12, 0), 50, "cam:b"),  input("/b3", tc(12, 30), at(12, 31), 60, "cam:b"),
        input("/b4", tc(12, 40), at(14, 0), 60, "cam:b"), input("/b5", tc(13, 0), at(13, 0, 45), 60, "cam:b"),
    };
    const auto mixed = TCPriorEdges::build(better);
    ASSERT_EQ(mixed.size(), 15u) << "all pairs of the pool of 6";
    EXPECT_EQ(mixed[0], (AlignmentEdge{"/a1", "/b1", 120'000, 0, 0.625f, 20, AlignmentEdgeKind::tc}));
    EXPECT_EQ(mixed[5].assetA, "/b1");
    EXPECT_EQ(mixed[5].assetB, "/b2");
    EXPECT_EQ(mixed[5].confidence, 0.625f) << "same device: its own ratio 0.8";
    EXPECT_EQ(TCPriorEdges::build(better), mixed) << "reproducible";
}

TEST(TCPriorEdges, EventClockDevicesRelateOnlyTheirOwnClips) {
    const std::vector<TCEdgeInput> inputs{
        input("/e1", tc(1, 0), at(9, 0), 10, "cam:e"),     input("/f1", tc(5, 0), at(9, 0), 10, "cam:f"),
        input("/e2", tc(1, 5), at(9, 5), 12, "cam:e"),     input("/f2", tc(5, 1), std::nullopt, 10, "cam:f"),
        input("/g1", tc(7, 0), std::nullopt, 10, "cam:g"), input("/e2", tc(1, 5), at(9, 5), 12, "cam:e"),
    };
    const auto edges = TCPriorEdges::build(inputs);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0], (AlignmentEdge{"/e1", "/e2", 300'000, 0, 0.35f, 10, AlignmentEdgeKind::tc}));
    EXPECT_EQ(edges[1].assetB, "/e2") << "the second copy of /e2 pairs with /e1";
    EXPECT_EQ(edges[2], (AlignmentEdge{"/f1", "/f2", 60'000, 0, 0.35f, 10, AlignmentEdgeKind::tc}))
        << "no edge between the two copies of /e2, none across devices; cam:f follows cam:e";
    EXPECT_TRUE(TCPriorEdges::build({}).empty());
    EXPECT_TRUE(TCPriorEdges::build({input("/g1", tc(7, 0), std::nullopt, 10, "cam:g")}).empty());

    // Threshold 1: only perfect devices give edges, at the ceiling.
    const auto strict = TCPriorEdges::build(
        {input("/p1", tc(9, 0), at(9, 0), 5, "p"), input("/p2", tc(9, 10), at(9, 10), 6, "p")}, 90, 1.0);
    ASSERT_EQ(strict.size(), 1u);
    EXPECT_EQ(strict[0].confidence, 0.9f);
    EXPECT_DOUBLE_EQ(strict[0].windowSeconds, 5);
}

TEST(TCPriorEdges, ExtremeTimecodesDoNotOverflow) {
    const auto edges =
        TCPriorEdges::build({input("/x", std::numeric_limits<std::int64_t>::min(), std::nullopt, 1, "d"),
                             input("/y", std::numeric_limits<std::int64_t>::max(), std::nullopt, 1, "d")});
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_GT(edges[0].offsetMs, 1.8e19);
}

TEST(AlignmentRecords, JsonForms) {
    const AlignmentEdge e{"/a", "/b", -1'234.5, 0, 0.35f, 12.5, AlignmentEdgeKind::fused};
    const nlohmann::json j = e;
    EXPECT_EQ(j.at("confidence").dump(), "0.35") << "a float is written by its shortest text";
    EXPECT_EQ(j.at("kind"), "fused");
    EXPECT_EQ(j.get<AlignmentEdge>(), e);
    nlohmann::json broken = j;
    broken.erase("windowSeconds");
    EXPECT_THROW(broken.get<AlignmentEdge>(), DecodingError);
    broken = j;
    broken["kind"] = "video";
    EXPECT_THROW(broken.get<AlignmentEdge>(), DecodingError);

    AlignmentSolution s{"/a", 10, 2.5, 0.9f, std::nullopt};
    nlohmann::json js = s;
    EXPECT_FALSE(js.contains("tcDisagreementMs"));
    EXPECT_EQ(js.get<AlignmentSolution>(), s);
    js["tcDisagreementMs"] = nullptr;
    EXPECT_EQ(js.get<AlignmentSolution>(), s);
    s.tcDisagreementMs = 480;
    EXPECT_EQ(nlohmann::json(s).get<AlignmentSolution>(), s);
}

TEST(MulticamStack, MembersVerdictsAndJson) {
    using M = MulticamStack::Member;
    const M plain("/a", 0, 0, 0.4, std::nullopt, std::nullopt, std::nullopt);
    const M judged = plain.applyingVerdict(MulticamSameMomentVerdict::no, "different crowd")
                         .applyingVerdict(MulticamSameMomentVerdict::uncertain, "blurred");
    EXPECT_EQ(judged.aiVerdict, MulticamSameMomentVerdict::uncertain);
    EXPECT_EQ(judged.aiVerdictReason, "blurred");
    EXPECT_EQ(judged.offsetMs, plain.offsetMs);
    EXPECT_TRUE(strengthensWarning(MulticamSameMomentVerdict::no));
    EXPECT_FALSE(strengthensWarning(MulticamSameMomentVerdict::yes));

    const nlohmann::json jm = plain;
    for (const char* key : {"tcDisagreementMs", "aiVerdict", "aiVerdictReason"})
        EXPECT_FALSE(jm.contains(key)) << key;
    nlohmann::json withNulls = jm;
    withNulls["aiVerdict"] = nullptr;
    withNulls["tcDisagreementMs"] = nullptr;
    EXPECT_EQ(withNulls.get<M>(), plain);

    const MulticamStack stack("stack-1", {plain, judged}, 0.4, MulticamStack::Provenance::fused,
                              at(9, 0, 0.5), at(10, 0));
    const nlohmann::json js = stack;
    EXPECT_EQ(js.at("provenance"), "fused");
    EXPECT_EQ(js.at("members")[1].at("aiVerdict"), "uncertain");
    EXPECT_EQ(js.get<MulticamStack>(), stack);
    for (const char* key : {"id", "members", "confidence", "provenance", "createdAt", "updatedAt"}) {
        nlohmann::json broken = js;
        broken.erase(key);
        EXPECT_THROW(broken.get<MulticamStack>(), DecodingError) << key;
    }
    nlohmann::json badVerdict = js;
    badVerdict["members"][0]["aiVerdict"] = "Yes";
    EXPECT_THROW(badVerdict.get<MulticamStack>(), DecodingError);
}

TEST(MulticamTimeMapper, OffsetsDriftAndClamps) {
    using P = MulticamTimeMapper::MemberPosition;
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(1'000'000, P{0, 50}, P{0, 50}, std::nullopt), 1'000'000);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(1'000'000, P{0, 50}, P{0, 50}, 900'000), 900'000);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(5'000, P{0, 0}, P{2'000, 0}, std::nullopt), 3'000);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(1'000, P{0, 0}, P{2'000, 0}, std::nullopt), 0);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(5'000, P{0, 0}, P{2'000, 0}, 2'500), 2'500);
    EXPECT_NEAR(MulticamTimeMapper::map(3'600'000, P{0, 100}, P{0, 0}, std::nullopt), 3'600'360, 1e-6);
    EXPECT_NEAR(MulticamTimeMapper::map(3'600'000, P{0, 0}, P{0, 100}, std::nullopt), 3'599'640, 1e-6);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(5'000, P{0, 0}, P{-1'000, 0}, -10), 0);
    EXPECT_DOUBLE_EQ(MulticamTimeMapper::map(std::nan(""), P{0, 0}, P{1, 0}, std::nullopt), 0);

    EXPECT_FALSE(MulticamConfidence::isLow(0.5));
    EXPECT_TRUE(MulticamConfidence::isLow(0.4999));
    EXPECT_FALSE(MulticamConfidence::isLow(std::nan("")));
    EXPECT_FALSE(MulticamValidationAvailability::shouldAttempt(true, false, true));
    EXPECT_TRUE(MulticamValidationAvailability::shouldAttempt(true, true, false));
    EXPECT_TRUE(MulticamValidationAvailability::shouldAttempt(false, false, true));
    EXPECT_FALSE(MulticamValidationAvailability::shouldAttempt(false, true, false));
}

} // namespace
